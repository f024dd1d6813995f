// The two text blocks of the Windows crash screens. Neither ends with a newline.
#ifndef WINDOWS_TEXTS_H
#define WINDOWS_TEXTS_H

// The 9x "fatal exception" screen: 11 lines, the widest 67 bytes. Its second
// line is a reverse-video title, its last a centred prompt.
extern const char windows_9x_text[];
// The NT "STOP" screen: 36 lines, the widest 79 bytes (the stack dump rows).
extern const char windows_nt_text[];

#endif  // WINDOWS_TEXTS_H
