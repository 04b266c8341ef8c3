// Text with CR LF line ends, as the text files of Windows and DOS end their
// lines: the standard output of those consoles.  Portable: the console
// hands it a staging buffer and the sink that writes to the system.
#pragma once

#include <span>
#include <string_view>

#include "byte_stream.h"

namespace distancia {

// Writes `text` to `raw` with every LF as CR LF and every other byte as it
// is, in order: no byte lost, none doubled.  The bytes are staged in
// `staging`, which needs room for a CR LF (2 bytes at least): before each
// byte of `text`, a staging buffer with fewer than 2 bytes free is written
// out, and what is left is written at the end.  So `raw` receives pieces
// of at most staging.size() bytes, none empty and no CR LF split between
// two; empty text writes nothing.
void write_crlf(std::string_view text, std::span<char> staging, byte_sink& raw);

}  // namespace distancia
