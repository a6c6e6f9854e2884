// Copyright (c) 2026 Kestra workbench developers.
// Qt's image I/O (Qt Gui, no widgets) as the decoder and encoder of picture files.
#pragma once

namespace kestra::graphics {

// Makes LoadPicture and SavePicture use QImageReader and QImageWriter. Idempotent.
void InstallQtPictureCodec();

}  // namespace kestra::graphics
