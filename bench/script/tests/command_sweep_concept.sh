# Every enabled command once, in the concept state of the window.
sh "$FIXTURES/../sweep_commands.sh" concept
