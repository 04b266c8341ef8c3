/*
 * Drives read_coordinate over an input_stream whose source and tie are test doubles: chunk_source
 * hands out prepared bytes and counting_tie counts flushes. The reader struct joins them, so a
 * test can look at the stored float, the stream state, the unread buffer and the number of source
 * reads. Expected floats come from hand-written tables, from the exact model for long answers near
 * a midpoint, and, where long double has 64 mantissa bits, from a second evaluation in
 * hardware_value.
 */
#include "coordinate_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "exact_model.h"
#include "input_stream.h"
#include "x87.h"

namespace distancia {
namespace {

// Delivers the given chunks, one per read, as a console delivers lines;
// a chunk larger than the reader asks for comes in pieces, as from a pipe.
class chunk_source final : public byte_source {
public:
    chunk_source(std::initializer_list<std::string> chunks) : chunks_(chunks) {}
    explicit chunk_source(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}

    // Gives at most one chunk per call and keeps what did not fit at the front for the next: 515
    // bytes asked for 512 at a time come as 512 and then 3. Returning 0 means the end of input, so
    // a chunk in a table must not be empty, or it would look like the end.
    std::size_t read(char* buffer, std::size_t capacity) override {
        ++reads;
        largest_request = std::max(largest_request, capacity);
        if (chunks_.empty()) return 0;
        std::string& chunk = chunks_.front();
        const std::size_t n = std::min(capacity, chunk.size());
        std::copy_n(chunk.begin(), n, buffer);
        chunk.erase(0, n);
        if (chunk.empty()) chunks_.pop_front();
        delivered += n;
        return n;
    }

    bool exhausted() const { return chunks_.empty(); }

    // Counts the calls that return 0 as well, so a test sees each attempt to get more input.
    int reads = 0;
    std::size_t largest_request = 0;
    std::size_t delivered = 0;

private:
    std::deque<std::string> chunks_;
};

class counting_tie final : public flushable {
public:
    void flush() override { ++flushes; }
    int flushes = 0;
};

// A stream over some chunks, read coordinate by coordinate.
struct reader {
    explicit reader(std::initializer_list<std::string> chunks) : source(chunks) {}
    explicit reader(std::deque<std::string> chunks) : source(std::move(chunks)) {}

    // The value a read stores, or `untouched` when it stores nothing.
    float read() {
        float coordinate = untouched;
        read_coordinate(in, coordinate);
        return coordinate;
    }

    std::string left() const { return {in.buffered_begin(), in.buffered_end()}; }

    // Exactly representable, and no test line spells it, so finding it after a read shows that
    // nothing was stored.
    static constexpr float untouched = -12345.0f;
    chunk_source source;
    counting_tie tie;
    // Members are initialized in order of declaration, so source and tie must stay above the
    // stream that is built from them.
    input_stream in{source, tie};
};

constexpr float untouched = reader::untouched;
constexpr unsigned eof_and_fail = input_stream::eofbit | input_stream::failbit;

// With == 0.0f and -0.0f would be equal; their bits, 0x00000000 and 0x80000000, differ, which the
// row for a negative zero needs.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// One typed line, then as many reads as the row gives: what each stores,
// the state after the last, and what is left in the buffer.
TEST(CoordinateReader, TypedLines) {
    struct Case {
        std::string line;
        std::vector<float> reads;
        unsigned state;
        std::string left;
        const char* why;
    };
    // é in Latin-1, a string of its own: a \x escape takes in the digits after it.
    const std::string e_acute = "\xe9";
    const Case cases[] = {
        {"3\n", {3}, 0, "\n", "an integer"},
        {"  -2.5\n", {-2.5f}, 0, "\n", "leading spaces, a sign and a fraction"},
        {"+4\n", {4}, 0, "\n", "a plus sign"},
        {".5\n", {0.5f}, 0, "\n", "digits after the point only"},
        {"5.\n", {5}, 0, "\n", "digits before the point only"},
        {"1e3\n", {1000}, 0, "\n", "an exponent"},
        {"1E-2\n", {0.01f}, 0, "\n", "a capital E and a negative exponent"},
        {"7e+05\n", {700000}, 0, "\n", "an exponent with a plus sign and a leading zero"},
        {"3 4\n", {3, 4}, 0, "\n", "two answers on one line"},
        {"1.2.3\n", {1.2f, 0.3f}, 0, "\n", "a second point starts the next number"},
        {"1-2\n", {1, -2}, 0, "\n", "a sign starts the next number"},
        {"3,5\n", {3, untouched, untouched}, 2, ",5\n", "a comma fails the next read and every one after"},
        {"1e\n", {untouched}, 2, "\n", "an e without exponent digits fails"},
        {"1e+\n", {untouched}, 2, "\n", "and its sign stays consumed"},
        {"1ex\n", {untouched}, 2, "x\n", "a letter after the e is left"},
        {"1e5x\n", {100000, untouched}, 2, "x\n", "a letter after the exponent fails the next read"},
        {"0x10\n", {0, untouched}, 2, "x10\n", "no hexadecimal"},
        {"abc\n", {untouched}, 2, "abc\n", "a word"},
        {"inf nan\n", {untouched}, 2, "inf nan\n", "no infinity and no NaN"},
        {".\n", {untouched}, 2, "\n", "a point alone"},
        {"-\n", {untouched}, 2, "\n", "a sign alone"},
        {"- 4\n", {untouched}, 2, " 4\n", "a sign apart from its digits"},
        {e_acute + "5\n", {untouched}, 2, e_acute + "5\n", "a character from 128 up is not whitespace"},
        {"\v\f\t5\n", {5}, 0, "\n", "every whitespace character is skipped"},
        {"007\n", {7}, 0, "\n", "leading zeros"},
        {"-0\n", {-0.0f}, 0, "\n", "a negative zero keeps its sign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reader r{c.line};
        // The reads of a row share one stream, so each begins where the last one stopped. For
        // 1.2.3 the first read stops at the second point and gives 1.2, and the next starts there
        // and gives 0.3.
        for (float expected : c.reads) {
            const float got = r.read();
            EXPECT_TRUE(same_bits(got, expected)) << got << " instead of " << expected;
        }
        EXPECT_EQ(r.in.state(), c.state);
        EXPECT_EQ(r.left(), c.left);
        // The line is one chunk, and every row leaves at least its line feed in the buffer, so the
        // stream has no cause to ask the source again.
        EXPECT_EQ(r.source.reads, 1) << "one line, one refill";
    }
}

TEST(CoordinateReader, Magnitudes) {
    // Written after a 1, the zeros make 10^1000, beyond the range of double, yet with e-1000 the
    // answer is 1: the mantissa and the exponent have to be weighed together before anything is
    // clamped or flushed.
    const std::string thousand_zeros(1000, '0');
    const std::string thousands_of_threes(3000, '3');
    struct Case {
        std::string line;
        float expected;
        const char* why;
    };
    const Case cases[] = {
        {"1e39", FLT_MAX, "above the float range clamps"},
        {"-1e39", -FLT_MAX, "with its sign"},
        {"1e400", FLT_MAX, "far above, beyond double's range"},
        {"3.4028235e38", FLT_MAX, "just above the largest float, rounds to it"},
        {"3.40282357e38", FLT_MAX, "past the midpoint to 2^128, still clamped"},
        {"1e-50", 0, "below the subnormals"},
        {"1e-307", 0, "far below"},
        {"0e400", 0, "a zero mantissa is zero whatever the exponent"},
        {"1e-40", 1e-40f, "a subnormal"},
        {"1.4e-45", 0x1p-149f, "the least subnormal"},
        {"7.1e-46", 0x1p-149f, "just above half the least subnormal"},
        {"7e-46", 0, "just below it"},
        {"1e-400", 0, "an exponent below -308"},
        {"14" + std::string(263, '0') + "e-309", 0x1p-149f,
         "the least subnormal from the shortest M below -308: where the flush bound comes closest"},
        {std::string("7").append(263, '0') + "e-309", 0, "below half of it"},
        {"88338126079179346604" + std::string(285, '0') + "e-308", 0x1.cf256cp-11f,
         "-308, the last exponent of the double powers: divided by 10^308 rounded to double, it rounds the other way"},
        {"88338126079179346604" + std::string(286, '0') + "e-309", 0x1.cf256ep-11f,
         "the same value at -309 is taken at its true magnitude"},
        {"1" + thousand_zeros + "e-1000", 1, "a long mantissa brought back by an exponent below -308"},
        {"0." + thousand_zeros + "1e1001", 1, "fraction digits brought back by an exponent above 308"},
        {"0." + thousand_zeros + "1e2000", FLT_MAX, "|k| above 308, positive"},
        {"18446744073709551615", 0x1p64f, "2^64 - 1: the last exact mantissa"},
        {"12345678901234567890123", 12345678901234567890123.0f, "past 19 digits M rounds"},
        {"0." + thousands_of_threes, 1.0f / 3.0f, "thousands of fraction digits"},
        {thousands_of_threes + "e-2999", 10.0f / 3.0f, "thousands of digits, |k| above 308"},
        {"1e999999999999999999999999", FLT_MAX, "an exponent past the saturation bound"},
        {"1" + thousand_zeros + "e-999999999999999999999", 0, "a saturated negative exponent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The line feed ends the number inside the buffer, so the scan does not meet the end of
        // input and the state can stay good.
        reader r{c.line + "\n"};
        const float got = r.read();
        EXPECT_TRUE(same_bits(got, c.expected)) << std::hexfloat << got << " instead of " << c.expected;
        // Clamping to FLT_MAX and flushing to zero count as successful reads.
        EXPECT_TRUE(r.in.good());
    }
}

// Long answers whose exact value lies within about one step of M's 64 bits
// of a midpoint between two floats, on either side, with exponents below
// -308: each must round as the exact model says, the one below the
// midpoint to the float under it and the one above to the float over it
// (clamped to FLT_MAX above the range).
TEST(CoordinateReader, LongAnswersNearMidpointsRoundAsTheExactModelSays) {
    std::mt19937_64 random(9);
    struct Length {
        int digits;
        int random_targets;
        const char* why;
    };
    const Length lengths[] = {
        {400, 14, "a few hundred digits"},
        {3000, 4, "a few thousand"},
        {100000, 0, "10^5 digits"},
    };
    for (const Length& length : lengths) {
        SCOPED_TRACE(length.why);
        std::vector<std::uint32_t> targets = exact_model::midpoint_targets(length.random_targets, random);
        // Building the new list copies both elements before the assignment drops the old ones. The
        // indexes rely on midpoint_targets returning at least six targets even when asked for no
        // random ones.
        if (length.digits > 10000) targets = {targets[4], targets[5]};  // 1 and FLT_MAX
        for (std::uint32_t target : targets) {
            const auto answers = exact_model::near_midpoint_answers(target, length.digits, random);
            ASSERT_EQ(answers.size(), 2u);
            // For nonnegative floats, adding 1 to the bits gives the next float up, so target and
            // target + 1 are the neighbours of the midpoint.
            EXPECT_EQ(answers[0].expected_bits, target) << "the model puts the lower answer below the midpoint";
            EXPECT_EQ(answers[1].expected_bits, target + 1) << "and the upper one above it";
            for (const auto& answer : answers) {
                // Right above FLT_MAX, 0x7f7fffff, comes the pattern of infinity, 0x7f800000,
                // which the reader replaces by FLT_MAX; for that target both answers are expected
                // to give the same float.
                const float expected = answer.expected_bits == 0x7f800000 ? FLT_MAX : std::bit_cast<float>(answer.expected_bits);
                reader r{answer.text + " -" + answer.text + "\n"};
                const float got = r.read(), got_negative = r.read();
                EXPECT_TRUE(same_bits(got, expected)) << std::hexfloat << got << " instead of " << expected
                                                      << " for " << answer.text.substr(0, 30) << "...";
                EXPECT_TRUE(same_bits(got_negative, -expected)) << "the sign applies last";
            }
        }
    }
}

// Long answers next to a midpoint between two floats, as close as M's 64
// bits allow, so that M one unit off rounds the other way, starting at
// every offset of the first 512-character refill: the refills split the
// digit run at every place against the chain's steps of three.  Each read
// gives the float the exact model rounds to.  (MantissaAccumulator's table
// compares M itself, every bit.)
TEST(CoordinateReader, LongAnswersSplitByRefillsAtEveryOffset) {
    std::mt19937_64 random(21);
    struct Case {
        int digits;
        std::uint32_t target;
        const char* why;
    };
    const Case cases[] = {
        {1000, 0x3f800000, "10^3 digits, either side of the midpoint above 1"},
        {10000, 0x00000001, "10^4 digits, either side of the one above the least subnormal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Gives two answers, one on each side of the midpoint. Neither target is FLT_MAX, so the
        // expected floats need no clamp here: 0x3f800000 is 1 and 0x00000001 the least subnormal.
        for (const auto& answer : exact_model::near_midpoint_answers(c.target, c.digits, random)) {
            const float expected = std::bit_cast<float>(answer.expected_bits);
            // The skipped blanks move the first digit to this place in the first refill. At offset
            // 511 a single character of the number arrives before the next refill; at offset 0 the
            // whole first refill belongs to it.
            for (std::size_t offset = 0; offset < input_stream::buffer_size; ++offset) {
                reader r{std::string(offset, ' ') + answer.text + "\n"};
                const float got = r.read();
                ASSERT_TRUE(same_bits(got, expected))
                    << "at offset " << offset << ": " << std::hexfloat << got << " instead of " << expected;
            }
        }
    }
}

TEST(CoordinateReader, RefillsOnlyWhenACharacterIsNeeded) {
    struct Case {
        std::deque<std::string> chunks;
        std::vector<float> reads;
        // Counts the call that meets the end too. For the single chunk 8, the first call delivers
        // it, the second returns 0 and ends the number, and the failing read after it makes no
        // third.
        int source_reads;
        unsigned state;
        const char* why;
    };
    // 510 blanks followed by 1234 put the 1 and the 2 in the last two of the first 512 bytes; 34
    // and the line feed come with the second refill.
    const std::string spaces_to_boundary(510, ' ');
    const std::string ctrl_z = "\x1a";
    // A chunk can be empty once its carriage returns are removed, as the one of two carriage
    // returns is. That is not the end of input: the stream has to ask again, which makes three
    // source reads in that row.
    const Case cases[] = {
        {{"12", "34\n"}, {1234}, 2, 0, "a number split across two lines"},
        {{spaces_to_boundary + "1234\n"}, {1234}, 2, 0, "a number split at the 512th character"},
        {{"\n", "\n", "  \n", "5\n"}, {5}, 4, 0, "empty lines are skipped"},
        {{"3 4\n", "5\n"}, {3, 4}, 1, 0, "the second answer is in the buffer: no wait"},
        {{"3 4\n", "5\n"}, {3, 4, 5}, 2, 0, "the third needs the next line"},
        {{"8"}, {8, untouched}, 2, eof_and_fail, "the end right after a number is a success; the next read fails"},
        {{}, {untouched, untouched}, 1, eof_and_fail, "no input: the end is met once and remembered"},
        {{"-"}, {untouched}, 2, eof_and_fail, "a scan that stops at the end sets both bits"},
        {{"1e"}, {untouched}, 2, eof_and_fail, "also in the exponent"},
        {{"1\r2\n"}, {12}, 1, 0, "a carriage return inside a number is removed"},
        {{"\r\n3\r\n", "\r\r", "4\r\n"}, {3, 4}, 3, 0, "around numbers, and a chunk of nothing else"},
        {{"-\r5\n"}, {-5}, 1, 0, "between the sign and the digits"},
        {{ctrl_z + "5\n", "6\n"}, {untouched, untouched}, 1, eof_and_fail, "Ctrl-Z before a number ends the input for good"},
        {{"1" + ctrl_z + "2\n", "3\n"}, {1, untouched}, 1, eof_and_fail, "Ctrl-Z inside a number ends it"},
        {{"7\n" + ctrl_z, "8\n"}, {7, untouched}, 1, eof_and_fail, "Ctrl-Z after a number"},
        {{"12" + ctrl_z}, {12, untouched}, 1, eof_and_fail, "a number, then Ctrl-Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reader r{c.chunks};
        for (float expected : c.reads) EXPECT_TRUE(same_bits(r.read(), expected)) << expected;
        EXPECT_EQ(r.source.reads, c.source_reads);
        EXPECT_EQ(r.in.state(), c.state);
        EXPECT_LE(r.source.largest_request, input_stream::buffer_size);
    }
}

// Whether the last refill ended inside a line: from a terminal, whether
// the rest of that typed line is still to come.
TEST(CoordinateReader, KnowsWhenTheLastRefillEndedInsideALine) {
    const std::string answers = "1 2 4 6";
    // With the seven characters of answers this makes exactly 512 bytes, one full refill. Dropping
    // one blank with substr(1) leaves room for one more character in that refill.
    const std::string blanks_to_512(512 - answers.size(), ' ');
    struct Case {
        std::deque<std::string> chunks;
        int reads;
        bool inside;
        const char* why;
    };
    const Case cases[] = {
        {{answers + blanks_to_512 + "  \n"}, 4, true, "a line longer than the buffer: 512 bytes, no line feed"},
        {{answers + blanks_to_512.substr(1) + "\n"}, 4, false, "the line feed is the 512th byte"},
        {{answers + "\n"}, 4, false, "a short line"},
        {{answers + " "}, 4, true, "a short chunk without a line feed: the line goes on, or Ctrl-D ended it there"},
        {{answers}, 4, false, "the end of input right after such a chunk: no line goes on"},
        {{answers + "\x1a" + blanks_to_512.substr(1) + "\n"}, 4, true, "Ctrl-Z ends what is delivered, not the typed line"},
        {{answers + blanks_to_512.substr(1) + "\r\n"}, 4, true, "the 512th byte is a carriage return"},
        {{std::string(510, ' ') + "12" + "34 5 6 7\n"}, 4, false, "a later refill took the rest of the line"},
        {{"1 2 4" + std::string(507, ' ')}, 4, false, "the end of input came after a full refill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reader r{c.chunks};
        // The values do not matter here, only how far the reads drive the refills. In the last row
        // three numbers and 507 blanks fill one refill, and the fourth read asks for another, gets
        // 0 bytes and fails.
        for (int i = 0; i < c.reads; ++i) r.read();
        EXPECT_EQ(r.in.last_refill_ended_inside_line(), c.inside);
    }
}

TEST(CoordinateReader, FailedStreamTouchesNothing) {
    reader r{"x 1\n", "2\n"};
    EXPECT_EQ(r.read(), untouched);
    ASSERT_EQ(r.in.state(), input_stream::failbit);
    // Taken after the failing read, since that read itself flushed the tie and filled the buffer.
    const int flushes = r.tie.flushes, reads = r.source.reads;
    for (int i = 0; i < 3; ++i) {
        float coordinate = 9;
        read_coordinate(r.in, coordinate);
        EXPECT_EQ(coordinate, 9);
    }
    EXPECT_EQ(r.tie.flushes, flushes) << "no flush";
    EXPECT_EQ(r.source.reads, reads) << "no waiting";
    EXPECT_EQ(r.left(), "x 1\n") << "nothing consumed";
    EXPECT_EQ(r.in.state(), input_stream::failbit) << "the state stays";
}

TEST(CoordinateReader, FlushesTheTieBeforeEachGoodRead) {
    reader r{"1 2\n"};
    r.read();
    EXPECT_EQ(r.tie.flushes, 1);
    r.read();
    EXPECT_EQ(r.tie.flushes, 2) << "also when the answer is already buffered";
}

// The value rules, computed on the x87 where it is the compiler's long
// double: M accumulated in long double, 10^|k| by binary powering in double
// up to 308 and by powl beyond, the product or quotient in long double.
// Beyond 308 the answers here are far outside the float range (at most 40
// digits), where powl's last bits do not matter.
#if LDBL_MANT_DIG == 64

// 10^n by binary powering, every product a hardware double product.
[[gnu::noinline]] double power_of_ten_by_powering(long long n) {
    // For n = 5, binary 101, power becomes 10, square goes to 100 and 10^4, and power ends as
    // 10^5. For n = 0 the loop is skipped and the result is 1.
    double power = 1, square = 10;
    for (; n != 0; n >>= 1) {
        if (n & 1) power *= square;
        // The last squaring is skipped because nothing would use it, and for n from 256 up it
        // would overflow: 10^256 squared is beyond double.
        if (n > 1) square *= square;
    }
    return power;
}

// Expects a well-formed number with nothing after it and does no checks of its own. 12.5e3 gives m
// = 125 with one fraction digit, so k = 3 - 1 = 2 and the value is 125 * 10^2 = 12500.
float hardware_value(const std::string& text) {
    std::size_t i = 0;
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    long double m = 0;
    long long fraction_digits = 0;
    bool in_fraction = false;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            in_fraction = true;
            continue;
        }
        m = m * 10 + (text[i] - '0');
        if (in_fraction) ++fraction_digits;
    }
    long long exponent = 0;
    if (i < text.size()) exponent = std::stoll(text.substr(i + 1));
    const long long k = exponent - fraction_digits;
    long double value;
    if (m == 0) {
        value = 0;
    } else if (std::llabs(k) <= 308) {
        double power;
        {
            // The powering must round to double while the product or quotient after it must round
            // to long double, so this object lives in a block of its own that ends before value is
            // computed.
            const x87::double_precision in_double;
            power = power_of_ten_by_powering(std::llabs(k));
        }
        // A negative k divides by 10^|k| rather than multiplying by 10^-|k|: 10 is exact in binary
        // and 10^-1 is not, so the two can round differently.
        value = k < 0 ? m / power : m * power;
    } else {
        value = k < 0 ? m / std::pow(10.0L, -k) : m * std::pow(10.0L, k);
    }
    // The sign goes on before the conversion, so a zero m gives -0 for a negative number.
    const float stored = x87::stored_as_float(negative ? -value : value);
    return std::isinf(stored) ? std::copysign(FLT_MAX, stored) : stored;
}

TEST(CoordinateReaderHardwareSweep, ValuesMatchX87) {
    std::mt19937_64 random(2026);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    char text[96];
    for (int i = 0; i < 100000; ++i) {
        std::string number;
        if (i % 3 == 0) {
            // Near a midpoint between two floats, printed with 17 to 25 digits.
            const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7fffffff);
            // An infinity or NaN has no midpoint, and above FLT_MAX the next float is infinite.
            // Such draws are dropped, not drawn again.
            if (!std::isfinite(f) || f == FLT_MAX) continue;
            // Exact: the midpoint of two neighbouring floats needs one bit more than a float's 24,
            // well within 64. Rounding to decimal then puts the printed number on it or just
            // beside it.
            const long double midpoint = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
            std::snprintf(text, sizeof text, "%.*Le", 16 + below(9), midpoint);
            number = text;
        } else {
            // Digits of every count up to 40, a point anywhere, an exponent up to 400 either way.
            const int digits = 1 + below(40);
            for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + below(10));
            if (below(2)) number.insert(static_cast<std::size_t>(below(digits + 1)), ".");
            if (below(4)) number += "e" + std::to_string(below(801) - 400);
        }
        if (below(2)) number = "-" + number;
        reader r{number + "\n"};
        // hardware_value gets the number without the line feed, as it would take any character
        // after the digits for the start of an exponent.
        ASSERT_TRUE(same_bits(r.read(), hardware_value(number))) << number;
    }
}

#endif

}  // namespace
}  // namespace distancia
