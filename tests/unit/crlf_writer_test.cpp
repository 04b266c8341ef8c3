// The CR LF writer of the Windows and DOS consoles, on the staging buffers
// they use (256 and 512 bytes) and the smallest ones, against an
// independent model: a plain replace of every LF by CR LF.  Besides the
// bytes, the pieces the system receives: none empty, none past the staging
// buffer, no CR LF split between two, and each but the last written only
// once the buffer had no room for a CR LF.
#include "console/crlf_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace distancia {
namespace {

// Keeps every piece written, as the system would receive it.
class recording_sink final : public byte_sink {
public:
    void write(std::string_view text) override { pieces.emplace_back(text); }
    std::vector<std::string> pieces;
};

std::string every_lf_as_crlf(const std::string& text) {
    std::string out = text;
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 2)) out.replace(at, 1, "\r\n");
    return out;
}

// Writes `text` through a staging buffer of `staging_size` bytes and checks
// the contract; returns the pieces for the caller's own checks.
std::vector<std::string> expect_written(const std::string& text, std::size_t staging_size) {
    std::vector<char> staging(staging_size, '?');
    recording_sink raw;
    write_crlf(text, staging, raw);
    std::string joined;
    for (std::size_t i = 0; i < raw.pieces.size(); ++i) {
        const std::string& piece = raw.pieces[i];
        EXPECT_FALSE(piece.empty()) << "piece " << i;
        EXPECT_LE(piece.size(), staging_size) << "piece " << i;
        if (i + 1 < raw.pieces.size()) {
            EXPECT_GE(piece.size() + 1, staging_size) << "piece " << i << " written before the buffer was full";
            EXPECT_FALSE(piece.back() == '\r' && raw.pieces[i + 1].front() == '\n') << "a CR LF split after piece " << i;
        }
        joined += piece;
    }
    EXPECT_EQ(joined, every_lf_as_crlf(text));
    return raw.pieces;
}

std::string filler(std::size_t n) { return std::string(n, 'x'); }

struct table_case {
    std::string text;
    const char* why;
};

// The rows that matter on both consoles' buffers.
TEST(CrlfWriter, Table) {
    const table_case cases[] = {
        {"", "nothing: no piece at all"},
        {"\n", "a lone line end"},
        {"\n\n", "two line ends in a row"},
        {"\r\n", "a CR of the text's own stays, its LF gets one more"},
        {filler(254) + "\n", "255 bytes ending in LF: the CR LF fills 256 exactly"},
        {filler(255) + "\n", "256 characters, the LF's CR at the 256-byte buffer's edge"},
        {filler(254) + "\n" + "x", "256 characters, the LF at the 256-byte buffer's edge"},
        {filler(510) + "\n", "511 characters, the LF at the 512-byte buffer's edge"},
        {filler(509) + "\n" + "x", "511 characters, the LF's CR at the 512-byte buffer's last byte"},
        {std::string(1000, '\n'), "1,000 line ends: 2,000 bytes"},
        {filler(1000), "1,000 bytes without a line end"},
        {std::string("a\0b\rc\n", 6) + filler(994), "1,000 bytes with a NUL and a CR"},
    };
    for (const std::size_t staging_size : {std::size_t{256}, std::size_t{512}}) {
        for (const table_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.why << ", staging " << staging_size);
            expect_written(c.text, staging_size);
        }
    }
}

// The pieces themselves where the buffer's edge falls on a CR LF.
TEST(CrlfWriter, PiecesAtTheEdge) {
    EXPECT_EQ(expect_written("", 256), std::vector<std::string>{});
    EXPECT_EQ(expect_written(filler(254) + "\n", 256), std::vector<std::string>{filler(254) + "\r\n"});
    EXPECT_EQ(expect_written(filler(255) + "\n", 256), (std::vector<std::string>{filler(255), "\r\n"}));
    EXPECT_EQ(expect_written(filler(256), 256), (std::vector<std::string>{filler(255), "x"}));
}

// Every length around one and two buffers, with one LF at every place near
// the edges, two LFs side by side there, and LFs only: the search for the
// boundary that the table's rows would miss, on the consoles' buffers and
// on the smallest ones, where every byte is near an edge.
TEST(CrlfWriter, EveryLineEndNearTheBufferEdges) {
    for (const std::size_t s : {std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{256}, std::size_t{512}}) {
        std::vector<std::size_t> lengths;
        for (std::size_t n = 0; n <= 8; ++n) lengths.push_back(n);
        for (std::size_t n = s > 4 ? s - 4 : 9; n <= 2 * s + 4; ++n) lengths.push_back(n);
        for (const std::size_t n : lengths) {
            std::vector<std::size_t> places{0, 1};
            for (const std::size_t edge : {s / 2, s, 2 * s, n})
                for (std::size_t p = edge > 4 ? edge - 4 : 0; p <= edge + 2; ++p) places.push_back(p);
            for (const std::size_t p : places) {
                if (p >= n) continue;
                SCOPED_TRACE(testing::Message() << "staging " << s << ", " << n << " bytes, LF at " << p);
                std::string one = filler(n);
                one[p] = '\n';
                expect_written(one, s);
                if (p + 1 < n) {
                    std::string two = one;
                    two[p + 1] = '\n';
                    expect_written(two, s);
                }
            }
            SCOPED_TRACE(testing::Message() << "staging " << s << ", " << n << " LFs");
            expect_written(std::string(n, '\n'), s);
        }
    }
}

}  // namespace
}  // namespace distancia
