# Every enabled command once, in the page state of the window.
sh "$FIXTURES/../sweep_commands.sh" page
