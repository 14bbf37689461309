import geseco
