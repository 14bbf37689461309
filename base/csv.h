#pragma once

#include <string>

// One field of a CSV line: as it stands, or in double quotes with each quote
// doubled when it holds a ',', a '"' or a line end.
std::string CsvField(const std::string& text);
