int placeholder_shell;
