// The four text blocks of the SCO UNIX panic screen, in the order they stand on
// the console from top to bottom. Each ends with a newline.
#ifndef SCO_TEXTS_H
#define SCO_TEXTS_H

// The trap register dump and the start of the memory dump: 574 bytes, 11 newlines.
extern const char sco_trap_text[];
// One full stop per dumped group of pages: 79 dots and a newline, 80 bytes.
extern const char sco_dots_line[];
// 20 bytes, 3 newlines.
extern const char sco_dumped_text[];
// The power-off prompt: 76 bytes, 3 newlines.
extern const char sco_power_off_text[];

#endif  // SCO_TEXTS_H
