int placeholder_about;
