int placeholder_download;
