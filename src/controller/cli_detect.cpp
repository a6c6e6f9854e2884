// Copyright (c) 2026 Kestra workbench developers.
// The detector's view for a terminal, and the "detect" subcommand.
#include "controller/cli_detect.h"

#include <iostream>

#include "link/communication.h"
#include "link/fiscal_printer_detector.h"
#include "link/port_names.h"

namespace kestra::cli {

namespace {

// A text with CR LF line ends as a terminal shows it.
std::string Lines(std::string text) {
  // Drops every carriage return and keeps the line feeds, so "A\r\nB" comes out as "A\nB"; a text
  // without CR comes back unchanged.
  std::string out;
  for (char c : text)
    if (c != '\r')
      out += c;
  return out;
}

// Progress goes to standard error, one line per step, so standard output
// holds only the outcome; questions are answered on standard input, or Yes
// with --yes; an input that ends answers No.
class TTerminalDetectionView : public link::IDetectionView {
 public:
  explicit TTerminalDetectionView(bool yes) : yes_(yes) {}

  // The step count is kept only for the "[position/steps]" prefix that SetProgressPosition prints
  // later; the heading itself is printed at once.
  void ShowProgress(const std::string& text, int steps) override {
    steps_ = steps;
    std::cerr << Lines(text) << '\n';
  }
  // Only stored: the text is printed with the next change of position, so a text set with no later
  // new position never reaches the terminal.
  void SetProgressText(const std::string& text) override { text_ = text; }
  void SetProgressPosition(int position) override {
    // A line is printed only when the position changes, so repeated calls at one position give one
    // line; with 5 steps, positions 1, 1, 2 print "[1/5] …" and "[2/5] …".
    if (position != position_)
      std::cerr << '[' << position << '/' << steps_ << "] " << Lines(text_) << '\n';
    position_ = position;
  }
  // Putting the position back to 0 lets the next progress print its first line even when it starts
  // at the position the last one ended on.
  void CloseProgress() override { position_ = 0; }
  void Inform(const std::string& text) override { std::cout << Lines(text) << std::endl; }
  bool Ask(const std::string& question) override {
    // The flush makes the prompt visible before standard input is read.
    std::cout << Lines(question) << " [t/n] " << std::flush;
    if (yes_) {
      // The automatic answer is echoed so the output reads as if it had been typed.
      std::cout << "t" << std::endl;
      return true;
    }
    std::string answer;
    // End of input or a failed read answers No, with a line feed to close the prompt line.
    if (!std::getline(std::cin, answer)) {
      std::cout << std::endl;
      return false;
    }
    // Only the first character counts: "tak", "T", "yes" and "Y…" are Yes; an empty line, "n" or
    // anything else is No.
    return !answer.empty() &&
           (answer[0] == 't' || answer[0] == 'T' || answer[0] == 'y' || answer[0] == 'Y');
  }

 private:
  bool yes_;
  int steps_ = 0;
  int position_ = 0;
  std::string text_;
};

}  // namespace

TDetectCommand::TDetectCommand(CLI::App& app) {
  detect_ = app.add_subcommand(
      "detect",
      "Find the serial port and speed of a printer or cash register (three protocols); "
      "offers to switch a device set to TANGO or XML");
  detect_->add_option("--ports", ports_, "Ports to try, comma-separated (default: the system's)")
      ->delimiter(',');
  detect_
      ->add_option("--speeds", speeds_,
                   "Speeds to try, comma-separated (default: 9600,19200,38400,57600,115200)")
      ->delimiter(',');
  detect_->add_flag("-y,--yes", yes_, "Answer Yes to the protocol switch questions");
}

std::optional<int> TDetectCommand::Run() {
  // Nothing when "detect" was not given, so the caller can try its other subcommands.
  if (!detect_->parsed())
    return std::nullopt;
  if (ports_.empty())
    ports_ = link::SystemSerialPorts();
  if (speeds_.empty())
    speeds_ = {"9600", "19200", "38400", "57600", "115200"};
  for (const auto& s : speeds_) {
    // Each speed must be a non-empty run of decimal digits: "9600" passes, "" or "9.6k" ends with
    // exit 2 before any port is opened.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) {
      std::cerr << "Nieprawidłowa prędkość \"" << s << "\".\n";
      return 2;
    }
  }
  // Checked after the speeds, so a bad speed gives exit 2 even on a system without ports.
  if (ports_.empty()) {
    std::cerr << "W systemie nie ma portów szeregowych; podaj je w --ports.\n";
    return 1;
  }
  TTerminalDetectionView view(yes_);
  link::TCommunication channel;
  // The detector drives the channel and reports through the view; both are locals declared before
  // it, so they outlive it.
  link::TFiscalPrinterDetector detector(&channel, view);
  detector.ports = ports_;
  detector.speeds = speeds_;
  try {
    // A false result means nothing was found or the run was stopped; exit 1 without the port line,
    // as after an exception.
    if (!detector.Detect())
      return 1;
  } catch (const std::exception& e) {
    std::cerr << Lines(e.what()) << '\n';
    return 1;
  }
  // Only the outcome goes to standard output, so a script can read the port and speed from it.
  std::cout << "Port: " << detector.FoundPort() << "\nPrędkość: " << detector.FoundSpeed()
            << std::endl;
  return 0;
}

}  // namespace kestra::cli
