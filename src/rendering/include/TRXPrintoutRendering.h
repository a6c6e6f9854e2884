// Copyright (c) 2026 Kestra workbench developers.
// Public C interface of the printout rendering library libTRXPrintoutRendering.
#ifndef TRX_PRINTOUT_RENDERING_H
#define TRX_PRINTOUT_RENDERING_H

/*
 * The library turns a printout record stream - the print lines a HALVERN fiscal
 * printer keeps in its protected memory - into a picture of the paper printout,
 * drawn at 8 dots per millimetre with the printer's own bitmap fonts, Code 128
 * barcodes and QR codes.
 *
 * Loading: link with -lTRXPrintoutRendering (pkg-config TRXPrintoutRendering)
 * or dlopen("libTRXPrintoutRendering.so", ...) and look the three functions up
 * by name; they have C linkage and no other symbol is exported.
 *
 * Threads: every call renders into its own canvas; the only shared state is the
 * read-only font set, built on first use. Calls from several threads at once
 * are safe.
 *
 * Errors never leave the library as exceptions or crashes; every function
 * reports through its result code.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h> /* char16_t */
#endif

#if defined(_WIN32)
#define TRX_RENDERING_CALL __stdcall
#ifdef TRX_RENDERING_BUILDING
#define TRX_RENDERING_API __declspec(dllexport)
#else
#define TRX_RENDERING_API __declspec(dllimport)
#endif
#else
#define TRX_RENDERING_CALL
#define TRX_RENDERING_API __attribute__((visibility("default")))
#endif

/* Result codes. */
#define TRX_RENDER_OK 0        /* success */
#define TRX_RENDER_NO_SOURCE 1 /* RenderPrintout: the source file does not exist */
#define TRX_RENDER_ERROR 2     /* rendering failed; RenderPNG passes a message back */
#define TRX_RENDER_NO_OUTPUT 3 /* RenderPNG: the printout has no lines, so no PNG */

/* Body lengths of a record: 82 for wide (80 mm) paper, 54 for narrow (57 mm). */
#define TRX_BODY_LENGTH_WIDE 82
#define TRX_BODY_LENGTH_NARROW 54

/* RenderPNG writes at most this many UTF-16 code units of message text into
   Message, followed by one NUL: the buffer must hold 1024 char16_t. Longer
   messages are cut (never inside a surrogate pair). */
#define TRX_RENDER_MESSAGE_MAX 1023

/*
 * RenderPNG: renders the record stream Data[0 .. DataSize) to one PNG file in
 * memory (1 bit per dot, two-colour palette white/black, 8 dots per mm).
 *
 *   BodyLength  82 or 54: the body length the caller expects; the first record
 *               may correct it (lfNarrowPaper, lfWidePaper, its Columns byte).
 *               Any other value fails with TRX_RENDER_ERROR.
 *   Output      receives a block holding the whole PNG file. The block belongs
 *               to the caller until handed back to FreeAndNilOutput; it must
 *               not be released any other way.
 *   OutputSize  receives the number of bytes in the block.
 *   Message     may be NULL; with TRX_RENDER_ERROR receives the Polish message
 *               (UTF-16, NUL-terminated, see TRX_RENDER_MESSAGE_MAX).
 *
 * Returns TRX_RENDER_OK with *Output and *OutputSize set; TRX_RENDER_NO_OUTPUT
 * with *Output = NULL and *OutputSize = 0 when the stream holds no drawable
 * line (an empty stream, only hidden lines, or no complete first record);
 * TRX_RENDER_ERROR for a malformed record field, a QR code that cannot be
 * encoded, a negative DataSize, a NULL Output or OutputSize, a NULL Data with
 * a positive DataSize, or lack of memory. On TRX_RENDER_ERROR neither *Output
 * nor *OutputSize is written: nothing partial is ever handed out.
 */
TRX_RENDERING_API int32_t TRX_RENDERING_CALL RenderPNG(const uint8_t* Data, int32_t DataSize,
                                                       uint8_t** Output, int32_t* OutputSize,
                                                       int32_t BodyLength, char16_t* Message);

/*
 * RenderPrintout: renders the record stream file SourceFile (NUL-terminated
 * UTF-16 path) and saves the printout as OutputFile, whose extension chooses
 * the format: .pdf (A4 pages, the printout at true size in torn-off paper
 * columns), .png or .prn (PNG), .jpg (JPEG), .bmp (1-bit Windows bitmap).
 * The file is written atomically: a failure leaves no partial file.
 *
 * No window is shown on this platform. With OutputFile NULL or empty, the
 * printout is saved in the remembered folder (key "InitialDir"; the user's
 * documents folder - $XDG_DOCUMENTS_DIR, ~/Documents or ~ - when none is
 * remembered) as "Printout YYYY-MM-DD HH-NN-SS,ZZZ" with the extension of the
 * remembered file type (key "FilterIndex": 1 pdf, 2 png, 3 jpg, 4 bmp), and
 * both keys are stored as if a save dialog had been confirmed, in section
 * "SavePrintoutToFileSettings" of
 * $XDG_CONFIG_HOME (or ~/.config)/Halvern/<host program name>/SavePrintoutToFileSettings.ini.
 * The progress window of the PDF export is omitted.
 *
 * Returns TRX_RENDER_OK when the file is written; TRX_RENDER_NO_SOURCE when
 * SourceFile is NULL or names no existing regular file (OutputFile is then not
 * touched); TRX_RENDER_ERROR when rendering or writing fails, the printout has
 * no lines, or OutputFile has none of the extensions above. No message is
 * passed back on this path.
 */
TRX_RENDERING_API int32_t TRX_RENDERING_CALL RenderPrintout(const char16_t* SourceFile,
                                                            const char16_t* OutputFile,
                                                            int32_t BodyLength);

/*
 * FreeAndNilOutput: releases a block received from RenderPNG and sets *Output
 * to NULL. A NULL Output or *Output is left alone, so a second call is harmless.
 */
TRX_RENDERING_API void TRX_RENDERING_CALL FreeAndNilOutput(uint8_t** Output);

#ifdef __cplusplus
}
#endif

#endif /* TRX_PRINTOUT_RENDERING_H */
