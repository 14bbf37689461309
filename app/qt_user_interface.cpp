// qt_user_interface
