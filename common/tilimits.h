#pragma once

// What every TI link file holds of a name and a comment, one byte a
// character: the codec's checks and the sentences about them share these.
inline constexpr int TiNameLimit = 8;      // a variable's or a folder's name
inline constexpr int TiCommentLimit = 40;  // the 68k files' field; the Z80 ones' holds 42 but takes no more
