/*
 * Collects the texts of a widget tree as "path[kind]: text" lines and picks out those still in
 * Russian. ShownTexts passes the root and its descendants to AddWidget, which tries each widget
 * against the known Qt classes and hands menus to AddActions and item views to AddModel. The
 * Russian checks then work on the finished lines, path included, so an object name in Cyrillic
 * would count as well. Widgets are read whether or not they are visible.
 */
#include "support/UiTexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

namespace immtest {

// Needs a live application object, as qApp is dereferenced here and again in the destructor.
UiLanguageScope::UiLanguageScope(base::UiLanguage language) { base::InstallUiLanguage(*qApp, language); }
// Puts back Russian, not the language found at the start: when an inner scope ends, an outer one
// is left in Russian too.
UiLanguageScope::~UiLanguageScope() { base::InstallUiLanguage(*qApp, base::UiLanguage::Russian); }

namespace {

// Walks up to the topmost parent, using the class name where an object has no name: an unnamed
// label in "panel" gives "panel/QLabel".
QString PathOf(const QObject *o) {
  QStringList parts;
  for (; o; o = o->parent())
    parts.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
  return parts.join(QLatin1Char('/'));
}

// Blank texts are dropped; others are kept untrimmed.
void Add(QStringList *out, const QString &where, const QString &text) {
  if (!text.trimmed().isEmpty()) out->append(where + QStringLiteral(": ") + text);
}

void AddActions(QStringList *out, const QString &where, const QList<QAction *> &actions, int depth = 0) {
  for (const QAction *a : actions) {
    Add(out, where + QStringLiteral("[action]"), a->text());
    Add(out, where + QStringLiteral("[action tip]"), a->toolTip());
    Add(out, where + QStringLiteral("[action status]"), a->statusTip());
    // The limit ends the recursion even if menus lead back to each other: actions at depths 0 to 4
    // are read, deeper ones are not.
    if (a->menu() && depth < 4) {
      Add(out, where + QStringLiteral("[menu]"), a->menu()->title());
      AddActions(out, where, a->menu()->actions(), depth + 1);
    }
  }
}

void AddModel(QStringList *out, const QString &where, const QAbstractItemModel *m, const QModelIndex &parent,
              int depth) {
  // Reads depths 0 to 3, which also bounds a model that offers children without end.
  if (!m || depth > 3) return;
  const int rows = m->rowCount(parent), columns = m->columnCount(parent);
  // Headers belong to the whole model, so they are read once and not again for each parent.
  if (depth == 0) {
    for (int c = 0; c < columns; ++c) Add(out, where + QStringLiteral("[header]"), m->headerData(c, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r) Add(out, where + QStringLiteral("[row header]"), m->headerData(r, Qt::Vertical).toString());
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const QModelIndex i = m->index(r, c, parent);
      Add(out, where + QStringLiteral("[item]"), m->data(i, Qt::DisplayRole).toString());
      Add(out, where + QStringLiteral("[item tip]"), m->data(i, Qt::ToolTipRole).toString());
      // By Qt's convention children hang under the first column, so the other columns are not
      // descended into.
      if (c == 0) AddModel(out, where, m, i, depth + 1);
    }
}

// The casts are separate tests, not a chain, because one widget can match several: a tool button
// is also an abstract button, and a spin box also an abstract spin box.
void AddWidget(QStringList *out, const QWidget *w) {
  const QString where = PathOf(w);
  Add(out, where + QStringLiteral("[title]"), w->windowTitle());
  Add(out, where + QStringLiteral("[tip]"), w->toolTip());
  Add(out, where + QStringLiteral("[status]"), w->statusTip());
  Add(out, where + QStringLiteral("[what's this]"), w->whatsThis());
  Add(out, where + QStringLiteral("[accessible]"), w->accessibleName());
  Add(out, where + QStringLiteral("[accessible description]"), w->accessibleDescription());
  if (auto *l = qobject_cast<const QLabel *>(w)) Add(out, where, l->text());
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) Add(out, where, b->text());
  // A button does not own the menu set on it, so the menu may not be among the widgets found under
  // the root.
  if (auto *t = qobject_cast<const QToolButton *>(w); t && t->menu()) AddActions(out, where, t->menu()->actions());
  if (auto *g = qobject_cast<const QGroupBox *>(w)) Add(out, where, g->title());
  if (auto *e = qobject_cast<const QLineEdit *>(w)) {
    Add(out, where, e->text());
    Add(out, where + QStringLiteral("[placeholder]"), e->placeholderText());
  }
  if (auto *s = qobject_cast<const QSpinBox *>(w)) {
    Add(out, where + QStringLiteral("[prefix]"), s->prefix());
    Add(out, where + QStringLiteral("[suffix]"), s->suffix());
  }
  if (auto *s = qobject_cast<const QDoubleSpinBox *>(w)) {
    Add(out, where + QStringLiteral("[prefix]"), s->prefix());
    Add(out, where + QStringLiteral("[suffix]"), s->suffix());
  }
  if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) Add(out, where + QStringLiteral("[special]"), s->specialValueText());
  if (auto *c = qobject_cast<const QComboBox *>(w))
    for (int i = 0; i < c->count(); ++i) Add(out, where + QStringLiteral("[item]"), c->itemText(i));
  // A header view is an item view sharing its table's model; reading it too would list the same
  // cells under a second path.
  if (auto *v = qobject_cast<const QAbstractItemView *>(w); v && !qobject_cast<const QHeaderView *>(w))
    AddModel(out, where, v->model(), v->rootIndex(), 0);
  if (auto *t = qobject_cast<const QTabBar *>(w))
    for (int i = 0; i < t->count(); ++i) {
      Add(out, where + QStringLiteral("[tab]"), t->tabText(i));
      Add(out, where + QStringLiteral("[tab tip]"), t->tabToolTip(i));
    }
  if (auto *e = qobject_cast<const QTextEdit *>(w)) Add(out, where, e->toPlainText());
  if (auto *e = qobject_cast<const QPlainTextEdit *>(w)) Add(out, where, e->toPlainText());
  if (auto *m = qobject_cast<const QMenu *>(w)) Add(out, where + QStringLiteral("[menu]"), m->title());
  AddActions(out, where, w->actions());
}

}  // namespace

QStringList ShownTexts(const QWidget *root) {
  QStringList out;
  if (!root) return out;
  AddWidget(&out, root);
  for (const QWidget *w : root->findChildren<QWidget *>()) AddWidget(&out, w);
  // Two unnamed labels under one parent with equal text give equal lines; the first is kept.
  out.removeDuplicates();
  return out;
}

bool HasRussianLetters(const QString &text) {
  // The range is the whole Cyrillic block, so Ё (U+0401), which lies outside А to я, is found as
  // well.
  for (QChar c : text)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  return false;
}

QStringList RussianTextsIn(const QWidget *root) {
  static const char *const kKept[] = {"Журнал.csv", "Кадр.jpg", "Русский"};
  QStringList left;
  for (const QString &t : ShownTexts(root)) {
    // The capture file's name without its folder and extension.
    if (t.endsWith(QStringLiteral(": Кадр"))) continue;
    // Names are cut from a copy and the full line is reported: "Русский" alone leaves nothing,
    // while "Русский текст" still leaves "текст" and is listed.
    QString rest = t;
    for (const char *k : kKept) rest.remove(QString::fromUtf8(k));
    if (HasRussianLetters(rest)) left << t;
  }
  return left;
}

QStringList RussianTextsInEveryWindow() {
  QStringList left;
  // Includes hidden windows. A dialog with a parent window is reached both on its own and through
  // that parent, so its lines can appear twice.
  for (const QWidget *w : QApplication::topLevelWidgets()) left << RussianTextsIn(w);
  return left;
}

}  // namespace immtest
