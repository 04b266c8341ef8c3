// distancia: asks for two points of the plane and writes the distance
// between them.  One pass: clear the screen, ask for p and q, read their
// coordinates, write the distance with two decimals, wait for a key.  The
// exit status is the code of that key.
#include "console/console.h"
#include "coordinate_reader.h"
#include "distance.h"
#include "input_stream.h"
#include "output_stream.h"

int main() {
    using namespace distancia;
    standard_output screen;
    output_stream out(screen, standard_output::is_terminal());
    standard_input keyboard;
    input_stream in(keyboard, out);
    // A coordinate that no read fills stays 0.
    float px = 0, py = 0, qx = 0, qy = 0;

    clrscr();
    out.write(".DISTANCIA ENTRE DOS PUNTOS.");
    out.line_end();
    out.line_end();
    out.write("Ingrese las coordenadaS del punto p:");
    out.line_end();
    out.write("Px   ");
    read_coordinate(in, px);
    out.write("Py   ");
    read_coordinate(in, py);
    out.line_end();
    out.line_end();
    out.write("Ingrese las coordenadaS del punto q:");
    out.line_end();
    out.write("Qx   ");
    read_coordinate(in, qx);
    out.write("Qy   ");
    read_coordinate(in, qy);
    out.line_end();
    out.line_end();
    out.write("La distancia entre los dos puntos es:   ");
    out.write(format_distance(distance(px, py, qx, qy)).view());
    // The result is on screen, or in the file, before the wait.
    out.flush();
    // The rest of a typed line too long for the reader is not the key.
    if (in.last_refill_ended_inside_line()) skip_rest_of_typed_line();
    return getch();
}
