/* The same dialogue as a plain C program on stdio, the yardstick for the
   cost of a whole redirected run (see bench/README.md).  It asks, reads
   four numbers with scanf, prints the distance with printf and reads one
   character; it follows none of distancia's rules on rounding.  */
#include <math.h>
#include <stdio.h>

int main(void) {
    float px = 0, py = 0, qx = 0, qy = 0;
    printf(".DISTANCIA ENTRE DOS PUNTOS.\n\nIngrese las coordenadaS del punto p:\nPx   ");
    fflush(stdout);
    scanf("%f", &px);
    printf("Py   ");
    fflush(stdout);
    scanf("%f", &py);
    printf("\n\nIngrese las coordenadaS del punto q:\nQx   ");
    fflush(stdout);
    scanf("%f", &qx);
    printf("Qy   ");
    fflush(stdout);
    scanf("%f", &qy);
    printf("\n\nLa distancia entre los dos puntos es:   ");
    printf("%.2f", sqrt(pow(qx - px, 2.0) + pow(qy - py, 2.0)));
    fflush(stdout);
    return getchar();
}
