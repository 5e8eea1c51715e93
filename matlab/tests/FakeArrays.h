/*
 * Stands in for MATLAB's arrays and console: FakeArray answers the IMexArray queries from plain
 * members, and RecordingConsole keeps what is printed or warned. A test builds an array with a
 * factory or the constructor, may then set its public flags, and passes it to a reader, alone or
 * with others through Views. Nothing checks that class, size and stored data agree, so a test can
 * pose a 2x3 text that holds no characters.
 */
#pragma once

// MATLAB arguments and a console for the commands, without MATLAB.

#include <cstring>
#include <string>
#include <vector>

#include "matlab/MexArguments.h"

namespace qor_mex::testing {

class FakeArray : public IMexArray {
public:
    static FakeArray Text(const std::string& text)
    {
        FakeArray array(ArrayClass::Char, 1, text.size());
        array.m_text = text;
        return array;
    }
    // Four values with 2 rows give 2x2. The division drops a remainder, so rows must divide the
    // count and must not be 0. No values give 0x0, like MATLAB's [].
    static FakeArray Doubles(std::vector<double> values, std::size_t rows = 1)
    {
        FakeArray array(ArrayClass::Double, values.empty() ? 0 : rows, values.empty() ? 0 : values.size() / rows);
        array.m_real = std::move(values);
        return array;
    }
    static FakeArray Uint32(std::uint32_t value)
    {
        FakeArray array(ArrayClass::Uint32, 1, 1);
        array.m_uint = value;
        return array;
    }

    FakeArray(ArrayClass kind, std::size_t rows, std::size_t columns) : m_class(kind), m_rows(rows), m_columns(columns)
    {
    }

    ArrayClass GetClass() const override { return m_class; }
    std::size_t GetRows() const override { return m_rows; }
    std::size_t GetColumns() const override { return m_columns; }
    bool IsComplex() const override { return complex; }
    bool IsSparse() const override { return sparse; }
    bool GetString(char* buffer, std::size_t size) const override
    {
        // As MATLAB does with a text whose multibyte form needs more room.
        if (m_text.size() + 1 > size || truncated) {
            // strncpy adds no terminator to a text that fills the room, hence the next line.
            std::strncpy(buffer, m_text.c_str(), size - 1);
            buffer[size - 1] = '\0';
            return false;
        }
        std::memcpy(buffer, m_text.c_str(), m_text.size() + 1);
        return true;
    }
    const double* GetReal() const override { return m_real.data(); }
    std::uint32_t GetFirstUint32() const override { return m_uint; }

    bool complex = false;
    bool sparse = false;
    bool truncated = false;

private:
    ArrayClass m_class;
    std::size_t m_rows;
    std::size_t m_columns;
    std::string m_text;
    std::vector<double> m_real;
    std::uint32_t m_uint = 0;
};

class RecordingConsole : public IMexConsole {
public:
    void Print(const std::string& text) override { printed += text; }
    void Warn(const std::string& text) override { warnings.push_back(text); }

    std::string printed;
    std::vector<std::string> warnings;
};

// The pointers refer to elements of the caller's vector, which must outlive the result and not
// grow meanwhile.
inline std::vector<const IMexArray*> Views(const std::vector<FakeArray>& arrays)
{
    std::vector<const IMexArray*> views;
    for (const FakeArray& array : arrays)
        views.push_back(&array);
    return views;
}

}  // namespace qor_mex::testing
