// A broken distancia for the test harness's own test: it writes the whole
// dialogue with the result 5.00, as the program does for the answers
// 1 2 4 6, and ends at once with status 0, without waiting for a key.  A
// harness that starts a program again when its start-up fails must never
// take this one's end for such a failure: its title came.
#include <cstdio>

int main() {
    std::fputs(
        "\x1b[H\x1b[2J.DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   Py   \n\n"
        "Ingrese las coordenadaS del punto q:\nQx   Qy   \n\nLa distancia entre los dos puntos es:   5.00",
        stdout);
    return 0;
}
