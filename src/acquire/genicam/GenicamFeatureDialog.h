#pragma once
// One dialog generated from a GenICam camera's own feature tree: its
// categories as a tree, each feature with an editor fit for its type and
// range (a spin box, a list of entries, a check box, a button for a
// command, a text), disabled where the camera does not let it be written.
// A value is written to the camera as soon as it is changed, and every
// feature shown is read again after it, since features depend on each other
// (a binning changes the ranges of the sizes).

#include <QDialog>
#include <QHash>
#include <QString>

#include "acquire/genicam/GenicamFeatures.h"

class GenicamCamera;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class GenicamFeatureDialog : public QDialog {
  Q_OBJECT
 public:
  // `camera` is open and outlives the dialog.
  explicit GenicamFeatureDialog(GenicamCamera &camera, const QString &cameraName = {}, QWidget *parent = nullptr);

  // The editor of a feature (its objectName is the feature's name); null
  // for a feature not shown.
  QWidget *Editor(const QString &name) const;
  QTreeWidget *Tree() const { return tree_; }
  // What the camera said when it last refused a value; empty after a value
  // it took.
  QString LastRefusal() const { return refusal_; }

  // Reads every feature shown from the camera again.
  void Reload();

 private:
  void AddCategory(const QString &name, QTreeWidgetItem *parent, int depth);
  QWidget *MakeEditor(const genicam::Feature &f);
  void Show(const genicam::Feature &f, QWidget *editor);
  void Commit(const QString &name, const QVariant &value);
  void Run(const QString &name);
  void Finished(bool ok, const QString &why);
  void Lost();

  GenicamCamera &camera_;
  genicam::FeatureTree features_;
  QTreeWidget *tree_ = nullptr;
  QLabel *status_ = nullptr;
  QHash<QString, QWidget *> editors_;
  QHash<QString, QTreeWidgetItem *> items_;
  QString refusal_;
  // The camera stopped answering: nothing more is asked of it, since each
  // question would wait for the transport's time-outs.
  bool lost_ = false;
  bool filling_ = false;  // while editors are set from the camera's values
};
