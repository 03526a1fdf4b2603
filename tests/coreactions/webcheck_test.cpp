int placeholder_webcheck;
