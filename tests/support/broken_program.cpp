// Broken distancias for the test harness's own test, one from each build of
// this file:
//   no_wait_program        writes the whole dialogue with the result 5.00,
//                          as the program does for the answers 1 2 4 6, and
//                          ends at once with status 0, without waiting for
//                          a key
//   partial_title_program  (PARTIAL_TITLE defined) clears the screen,
//                          writes the first part of the title and ends as
//                          a crash does, with abort()
// Both ran.  A harness that starts a program again when its start-up fails
// must take neither one's end for such a failure: some of its output came.
// The screen is cleared as a terminal's is, with its control sequence; on
// Windows, whose console clears through its own functions, not at all.
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
constexpr const char* clear_screen = "";
#else
constexpr const char* clear_screen = "\x1b[H\x1b[2J";
#endif

int main() {
    std::fputs(clear_screen, stdout);
#ifdef PARTIAL_TITLE
    std::fputs(".DISTANCIA ENTRE", stdout);
    std::fflush(stdout);
    std::abort();
#else
    std::fputs(
        ".DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   Py   \n\n"
        "Ingrese las coordenadaS del punto q:\nQx   Qy   \n\nLa distancia entre los dos puntos es:   5.00",
        stdout);
    return 0;
#endif
}
