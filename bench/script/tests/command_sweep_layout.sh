# Every enabled command once, in the layout state of the window.
sh "$FIXTURES/../sweep_commands.sh" layout
