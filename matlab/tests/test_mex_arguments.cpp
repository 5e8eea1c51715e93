// The readers of MATLAB arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "matlab/MexArguments.h"
#include "matlab/tests/FakeArrays.h"

using namespace qor_mex;
using qor_mex::testing::FakeArray;

namespace {

// Gives the message of a runtime_error, or a marker no reader produces when the call succeeds. An
// exception of another kind passes through and fails the test.
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace

TEST(MexArguments, Strings)
{
    EXPECT_EQ(GetStringArgument(FakeArray::Text("optimize.prb"), "2nd argument"), "optimize.prb");
    // MATLAB's '' is 0x0, not a row, and still has to read as an empty string.
    EXPECT_EQ(GetStringArgument(FakeArray(ArrayClass::Char, 0, 0), "2nd argument"), "");
    EXPECT_EQ(ErrorOf([] { GetStringArgument(FakeArray(ArrayClass::Char, 2, 3), "1st argument"); }),
              "1st argument must be a row vector");
    // The caller's label goes into the message unchanged, whatever its spelling.
    EXPECT_EQ(ErrorOf([] { GetStringArgument(FakeArray::Doubles({1}), "1nd argument"); }),
              "1nd argument must be a string (a row vector of characters)");
    FakeArray cut = FakeArray::Text("abc");
    // The three characters would fit; the flag makes GetString report failure, which the reader
    // must turn into an error instead of returning a cut text.
    cut.truncated = true;
    EXPECT_EQ(ErrorOf([&] { GetStringArgument(cut, "2nd argument"); }), "2nd argument is too long, truncated");
}

TEST(MexArguments, Uint32)
{
    struct Case {
        double value;
        std::uint32_t expected;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, which wraps to 4294967293.
    // Negative values down to -2^31 are taken and wrapped, so -2147483648 becomes 2147483648. The
    // 99 shows that a double array may hold more than one element and that the first one counts.
    for (const Case& c : {Case{2.5, 3u}, Case{-2.5, static_cast<std::uint32_t>(-3)}, Case{2.4999, 2u}, Case{0.0, 0u},
                          Case{4294967295.0, 4294967295u}, Case{-2147483648.0, 2147483648u}})
        EXPECT_EQ(GetUint32Argument(FakeArray::Doubles({c.value, 99}), "2nd argument"), c.expected) << c.value;
    // Above the signed 32-bit range, and still unchanged.
    EXPECT_EQ(GetUint32Argument(FakeArray::Uint32(4000000000u), "2nd argument"), 4000000000u);

    const std::string refused = "4nd argument must be a 1x1 matrix with 32bit unsigned integer";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Converting a double that does not fit is undefined in C++, so the range is tested first:
    // 4294967296 is one past the largest value, and -3e9 lies below -2^31.
    for (double bad : {nan, inf, -inf, 4294967296.0, 1e300, -3e9})
        EXPECT_EQ(ErrorOf([&] { GetUint32Argument(FakeArray::Doubles({bad}), "4nd argument"); }), refused) << bad;
    // An empty array has no first element to read.
    EXPECT_EQ(ErrorOf([] { GetUint32Argument(FakeArray::Doubles({}), "4nd argument"); }), refused);
    EXPECT_EQ(ErrorOf([] { GetUint32Argument(FakeArray::Text("1"), "4nd argument"); }), refused);
    EXPECT_EQ(ErrorOf([] { GetUint32Argument(FakeArray(ArrayClass::Other, 1, 1), "4nd argument"); }), refused);
    FakeArray sparse = FakeArray::Doubles({3});
    sparse.sparse = true;
    EXPECT_EQ(ErrorOf([&] { GetUint32Argument(sparse, "4nd argument"); }), refused);
}

TEST(MexArguments, DoubleVectors)
{
    // The 7 is there beforehand to show that the reader appends. A 2x2 array passes for a vector
    // of 4, as the number of elements counts and not the shape.
    std::vector<double> values{7};
    GetDoubleVectorArgument(values, FakeArray::Doubles({1, 2, 3, 4}, 2), 4, "3nd argument");
    EXPECT_EQ(values, (std::vector<double>{7, 1, 2, 3, 4}));

    const std::string refused = "3nd argument must be a noncomplex double vector of size 2";
    FakeArray complex = FakeArray::Doubles({1, 2});
    complex.complex = true;
    EXPECT_EQ(ErrorOf([&] { GetDoubleVectorArgument(values, complex, 2, "3nd argument"); }), refused);
    EXPECT_EQ(ErrorOf([&] { GetDoubleVectorArgument(values, FakeArray::Doubles({1, 2, 3}), 2, "3nd argument"); }),
              refused);
    EXPECT_EQ(ErrorOf([&] { GetDoubleVectorArgument(values, FakeArray::Text("ab"), 2, "3nd argument"); }), refused);
    // Its elements are not all stored: reading two would run past them.
    FakeArray sparse = FakeArray::Doubles({0, 1500});
    sparse.sparse = true;
    EXPECT_EQ(ErrorOf([&] { GetDoubleVectorArgument(values, sparse, 2, "3nd argument"); }), refused);
    // One check serves all the refusals above: a reader that appended before it had validated
    // would leave extra elements here.
    EXPECT_EQ(values, (std::vector<double>{7, 1, 2, 3, 4})) << "nothing taken from a refused argument";
}
