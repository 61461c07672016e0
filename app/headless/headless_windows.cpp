#include "headless_windows.h"

#include <QApplication>
#include <QPixmap>
#include <iostream>

#include "run/session.h"
#include "script.h"
#include "ui/aux_windows.h"

namespace rv {

HeadlessWindows::HeadlessWindows(DrivingSession& session)
    : s_(session), aux_(std::make_unique<AuxWindows>()) {
  AuxWindows* aux = aux_.get();
  s_.toggleValueDisplay = [aux] { aux->toggleValueDisplay(); };
  s_.valueDisplayShown = [aux] { return aux->valueDisplay()->isVisible(); };
  s_.showValues = [aux](const ValueDisplay& d) { aux->showValues(d); };
  s_.showValueGrids = [aux](const ValueDisplay& d) { aux->showValueGrids(d); };
  s_.showSimpleCab = [aux](const SimpleCabColours& c) {
    aux->showSimpleCabColours(c);
    aux->setSimpleCabStatus(QString::fromStdString(c.status));
  };
  s_.appendLogLine = [aux](const std::string& line) {
    aux->logList()->appendPlainText(QString::fromStdString(line));
  };
}

HeadlessWindows::~HeadlessWindows() {
  s_.toggleValueDisplay = nullptr;
  s_.valueDisplayShown = nullptr;
  s_.showValues = nullptr;
  s_.showValueGrids = nullptr;
  s_.showSimpleCab = nullptr;
  s_.appendLogLine = nullptr;
}

bool HeadlessWindows::open(const ScriptEvent& e, std::string& error) {
  const std::string& name = e.args.empty() ? std::string() : e.args[0];
  QWidget* w = name == "value"      ? static_cast<QWidget*>(aux_->valueDisplay())
               : name == "simple"   ? aux_->simpleCab()
               : name == "settings" ? aux_->trainSettings()
               : name == "help"     ? aux_->help()
               : name == "overrun"  ? aux_->overrun()
                                    : nullptr;
  if (!w) {
    error = "script line " + std::to_string(e.line) + ": no window \"" + name + "\"";
    return false;
  }
  if (name == "settings") {
    aux_->atsGroup()->button(s_.st.atsOn == 1 ? 0 : 1)->setChecked(true);
  }
  if (name == "help") aux_->loadHelp();
  w->show();
  if (e.args.size() > 1) pending_.emplace_back(w, e.args[1]);
  return true;
}

bool HeadlessWindows::afterTick() {
  if (pending_.empty()) return true;
  QApplication::processEvents();
  for (const auto& [w, file] : pending_) {
    if (!w->grab().save(QString::fromStdString(file), "PNG")) {
      std::cerr << "cannot write " << file << "\n";
      ok_ = false;
    }
  }
  pending_.clear();
  return ok_;
}

}  // namespace rv
