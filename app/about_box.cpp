// about_box
