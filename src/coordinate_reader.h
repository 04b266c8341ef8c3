// Reading coordinates from standard input as a text stream.
//
// All reads of a run share one input_stream: its buffer and its state carry
// over from one read to the next, so several numbers may come on one line,
// the rest of a line serves the next read, and one failed read disables
// every read after it.
#pragma once

#include "input_stream.h"

namespace distancia {

// Reads one coordinate: when the stream is good, flushes the tied output,
// skips whitespace (waiting for further lines as needed), then scans
//   [+|-] digits [. digits] [(e|E) [+|-] digits]
// with at least one mantissa digit, consuming every character that fits and
// leaving the first one that does not.  On success stores the value, rounded
// to float, clamped to +-FLT_MAX above the float range and flushed to the
// subnormals or zero below it.  On a malformed number or the end of input
// the stream fails (with eofbit when the scan met the end) and `coordinate`
// is left as it was.  A stream that has failed is not touched at all.
void read_coordinate(input_stream& in, float& coordinate);

}  // namespace distancia
