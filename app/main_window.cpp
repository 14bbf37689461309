// main_window
