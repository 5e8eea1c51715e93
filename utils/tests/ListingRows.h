#pragma once

// The rows of a solver listing's result tables, read as numbers.

#include <sstream>
#include <string>
#include <vector>

// Every line of the listing that holds exactly the given count of numbers and
// a decimal point, in order: the rows of the tables with that many columns
// (the rows of column numbers have no decimal point; text lines, the echoed
// problem and the MAX and MIN rows do not read as numbers).
inline std::vector<std::vector<double>> ListingRows(const std::string& listing, std::size_t columns)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> numbers;
        for (double x = 0; fields >> x;)
            numbers.push_back(x);
        if (fields.eof() && numbers.size() == columns && line.find('.') != std::string::npos)
            rows.push_back(numbers);
    }
    return rows;
}
