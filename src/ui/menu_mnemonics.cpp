/*
 * Rewrites captions so that an Alt letter already taken by an earlier action is not used again
 * while a free letter remains. makeMnemonicsUnique walks the actions in order and records each
 * action's mnemonic letter, upper-cased, in a set. mnemonicAt finds the marking "&" and skips "&&"
 * pairs, and isAsciiLetter limits new letters to A to Z.
 */
#include "ui/menu_mnemonics.h"

#include <QSet>
#include <QString>

namespace rv {
namespace {

// Index of the "&" that marks the mnemonic ("&&" is a literal ampersand), or -1.
int mnemonicAt(const QString& text) {
  // The bound i + 1 < size means a trailing "&" marks nothing. For "A&&B&C" the pair at 1 and 2 is
  // skipped and 4 is returned.
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return i;
  }
  return -1;
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.toUpper().unicode();
  return u >= 'A' && u <= 'Z';
}

}  // namespace

void makeMnemonicsUnique(const QList<QAction*>& actions) {
  QSet<QChar> taken;
  for (QAction* a : actions) {
    if (a == nullptr) continue;
    QString text = a->text();
    const int at = mnemonicAt(text);
    if (at < 0) continue;
    const QChar letter = text[at + 1].toUpper();
    if (!taken.contains(letter)) {
      taken.insert(letter);
      continue;
    }
    // With S taken, "&Save" gives plain "Save". The first free letter is A, so the result is
    // "S&ave". "一時停止(&S)" has no free letter of its own, so it takes the first free one from A to
    // Z inside its brackets.
    QString plain = text;
    plain.remove(at, 1);
    QChar fresh;
    for (QChar c : plain) {
      if (isAsciiLetter(c) && !taken.contains(c.toUpper())) {
        fresh = c.toUpper();
        break;
      }
    }
    for (char16_t c = 'A'; fresh.isNull() && c <= 'Z'; ++c) {
      if (!taken.contains(QChar(c))) fresh = QChar(c);
    }
    if (fresh.isNull()) continue;  // every letter is in use
    taken.insert(fresh);
    const bool bracketed =
        at >= 1 && text[at - 1] == '(' && at + 2 < text.size() && text[at + 2] == ')';
    if (bracketed) {
      text[at + 1] = fresh;
    } else {
      const int inCaption = plain.indexOf(fresh, 0, Qt::CaseInsensitive);
      text = plain;
      if (inCaption >= 0) {
        text.insert(inCaption, '&');
      } else {
        text += QString("(&%1)").arg(fresh);
      }
    }
    a->setText(text);
  }
}

}  // namespace rv
