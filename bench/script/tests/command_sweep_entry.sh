# Every enabled command once, in the entry state of the window.
sh "$FIXTURES/../sweep_commands.sh" entry
