// The text block of the SPARC Linux oops screen.
#ifndef SPARC_LINUX_TEXTS_H
#define SPARC_LINUX_TEXTS_H

// 749 bytes, 34 newlines. The sixteen empty lines at its top stand for the
// console's scrolled-away output; the text ends with a newline.
extern const char sparc_oops_text[];

#endif  // SPARC_LINUX_TEXTS_H
