// Copyright (c) 2026 Kestra workbench developers.
// kestra-streamgen: writes generated printout record streams to files.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "rendering/record_stream.h"
#include "streamgen/streamgen.h"

namespace {

const char* kUsage =
    "Użycie: kestra-streamgen [opcje]\n"
    "Zapisuje strumień rekordów wydruku (jak z pamięci chronionej drukarki).\n"
    "  --kind receipt|report|nonfiscal|fonts   rodzaj wydruku (domyślnie receipt)\n"
    "  --paper wide|narrow|wide-plain|narrow-plain|w396   papier (domyślnie wide)\n"
    "  --lines N      około N wierszy (paragon, raport, wydruk niefiskalny)\n"
    "  --seed N       ziarno generatora (domyślnie 1)\n"
    "  -o PLIK        plik wynikowy\n"
    "  --all KATALOG  wszystkie rodzaje na wszystkich papierach do katalogu\n"
    "  --help         ten opis\n";

// Accepts only a non-empty string that strtol consumes entirely in base 10, so "12x" and "" are
// rejected.
bool ParseInt(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
  namespace sg = kestra::streamgen;
  std::string kind = "receipt", paperName = "wide", output, allDir;
  long lines = 0, seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given as the last argument has no value, so it fails these tests and ends in the
    // unknown-option error with exit 2.
    const bool hasValue = i + 1 < argc;
    // Help exits with 0 at once, whatever other options came before it.
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--kind" && hasValue) {
      kind = argv[++i];
    } else if (a == "--paper" && hasValue) {
      paperName = argv[++i];
    } else if (a == "--lines" && hasValue) {
      // Line counts are limited to 0..10000000; 0 lets each generator pick its own default length.
      if (!ParseInt(argv[++i], lines) || lines < 0 || lines > 10000000) {
        std::cerr << "Niepoprawna liczba wierszy: " << argv[i] << "\n";
        return 2;
      }
    } else if (a == "--seed" && hasValue) {
      // Any long is accepted as seed; it is later converted to uint32_t, so negative values wrap
      // modulo 2^32.
      if (!ParseInt(argv[++i], seed)) {
        std::cerr << "Niepoprawne ziarno: " << argv[i] << "\n";
        return 2;
      }
    } else if (a == "-o" && hasValue) {
      output = argv[++i];
    } else if (a == "--all" && hasValue) {
      allDir = argv[++i];
    } else {
      std::cerr << "Nieznana opcja: " << a << "\n" << kUsage;
      return 2;
    }
  }
  try {
    // With --all, the --kind, --paper and -o options are ignored and not checked; every kind is
    // written for each of the five paper names into files such as receipt-w396.prn.
    if (!allDir.empty()) {
      std::filesystem::create_directories(allDir);
      for (const char* p : {"wide", "narrow", "wide-plain", "narrow-plain", "w396"}) {
        sg::TPaperFormat paper;
        // The result is not checked because these names all match branches of PaperByName.
        sg::PaperByName(p, paper);
        for (const std::string& k : sg::KindNames()) {
          const auto bytes =
              sg::ByKind(k, paper, static_cast<int>(lines), static_cast<uint32_t>(seed));
          kestra::rendering::WriteFileAtomically(
              std::filesystem::path(allDir) / (k + "-" + p + ".prn"), bytes);
        }
      }
      return 0;
    }
    sg::TPaperFormat paper;
    // Checks run in this order: paper, kind, output path; each failure exits with 2.
    if (!sg::PaperByName(paperName, paper)) {
      std::cerr << "Nieznany papier: " << paperName << "\n";
      return 2;
    }
    bool known = false;
    for (const std::string& k : sg::KindNames())
      known = known || k == kind;
    if (!known) {
      std::cerr << "Nieznany rodzaj wydruku: " << kind << "\n";
      return 2;
    }
    if (output.empty()) {
      std::cerr << "Brak pliku wynikowego (-o PLIK).\n";
      return 2;
    }
    const auto bytes =
        sg::ByKind(kind, paper, static_cast<int>(lines), static_cast<uint32_t>(seed));
    kestra::rendering::WriteFileAtomically(output, bytes);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
