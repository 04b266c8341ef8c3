#include "character_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace distancia {
namespace {

// Every byte value, at every place of the words that a run is read in
// and of the bytes after them, after a run of the class's characters:
// where the run ends, against the classes written out.
TEST(CharacterRuns, EndAtTheFirstCharacterOutsideTheClass) {
    struct Class {
        const char* (*end_of_run)(const char*, const char*);
        const char* members;  // every member, in a string with its NUL
        std::size_t count;
        const char* why;
    };
    const Class classes[] = {
        {end_of_spaces, " \t\n\v\f\r", 6, "whitespace"},
        {end_of_digits, "0123456789", 10, "digits"},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.why);
        for (int value = 0; value < 256; ++value) {
            const char byte = static_cast<char>(value);
            const bool member = value != 0 && std::memchr(c.members, value, c.count) != nullptr;
            for (std::size_t place = 0; place < 20; ++place) {
                // The run cycles through every member, so each meets each place.
                std::string text;
                for (std::size_t i = 0; i < place; ++i) text += c.members[(i + place) % c.count];
                text += byte;
                text += "x";  // outside both classes: a run goes no further
                for (std::size_t end = place; end <= text.size(); ++end) {
                    const char* const got = c.end_of_run(text.data(), text.data() + end);
                    const std::size_t expected = end == place ? place : member ? place + 1
                                                                               : place;
                    ASSERT_EQ(static_cast<std::size_t>(got - text.data()), expected)
                        << "byte " << value << " after " << place << " members, " << end << " bytes in all";
                }
            }
        }
    }
}

}  // namespace
}  // namespace distancia
