// loader dialog
