// The three text blocks of the Mac debugger screen. None ends with a newline,
// and no line begins with a draw_string marker.
#ifndef MAC_DEBUGGER_TEXTS_H
#define MAC_DEBUGGER_TEXTS_H

// The register column at the box's left: 47 lines, every non-empty line 11
// bytes; 519 bytes in all.
extern const char macsbug_registers_text[];
// The disassembly between the two rules: 4 lines, the widest 84 bytes; 262
// bytes in all.
extern const char macsbug_instructions_text[];
// The exception and its calling chain at the top right: 26 lines, the widest
// 72 bytes; 1152 bytes in all.
extern const char macsbug_chain_text[];

#endif  // MAC_DEBUGGER_TEXTS_H
