// Aravis's headers come first: GLib names a struct member `signals`, which
// Qt's keyword of that name would break.
#include <arv.h>

#include "acquire/genicam/GenicamFeatures.h"
#include "acquire/genicam/GenicamErrors.h"

#include <QCoreApplication>

#include "acquire/genicam/GenicamCamera.h"

namespace genicam {

namespace {

// FeatureTree is no QObject and has no tr() of its own; this gives its messages a translation
// context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(GenicamFeatures)
};

using genicam::Failed;
using genicam::Text;

// Read and Write both choose by this result, so a feature is written through the same interface it
// is read through. A node that matches none of the tests, such as a plain register, becomes Other,
// which Write turns away.
FeatureKind KindOf(ArvGcNode *node) {
  // Enumerations and booleans also answer as integers, integers as strings:
  // the narrower kinds first.
  if (ARV_IS_GC_CATEGORY(node)) return FeatureKind::Category;
  if (ARV_IS_GC_ENUMERATION(node)) return FeatureKind::Enumeration;
  if (ARV_IS_GC_BOOLEAN(node)) return FeatureKind::Boolean;
  if (ARV_IS_GC_COMMAND(node)) return FeatureKind::Command;
  if (ARV_IS_GC_INTEGER(node)) return FeatureKind::Integer;
  if (ARV_IS_GC_FLOAT(node)) return FeatureKind::Float;
  if (ARV_IS_GC_STRING(node)) return FeatureKind::String;
  return FeatureKind::Other;
}

// A feature the camera has and offers to its users now.
bool Shown(ArvGcNode *node) {
  if (!ARV_IS_GC_FEATURE_NODE(node)) return false;
  auto *feature = ARV_GC_FEATURE_NODE(node);
  GError *error = nullptr;
  const bool implemented = arv_gc_feature_node_is_implemented(feature, &error);
  // A node that cannot tell whether it is implemented counts as not shown, and the reason is
  // dropped.
  if (Failed(error, nullptr)) return false;
  return implemented && arv_gc_feature_node_get_visibility(feature) != ARV_GC_VISIBILITY_INVISIBLE;
}

}  // namespace

FeatureTree::FeatureTree(const GenicamCamera &camera) {
  auto *device = static_cast<ArvDevice *>(camera.AravisDevice());
  // Without an open device both pointers stay null: IsValid is false, Read returns a bare Feature,
  // and Write and Execute return false.
  if (!device) return;
  device_ = g_object_ref(device);
  genicam_ = arv_device_get_genicam(device);
}

FeatureTree::~FeatureTree() {
  // Only the device was referenced. It owns genicam_, which therefore must not be released here
  // nor used after this.
  if (device_) g_object_unref(device_);
}

// Fills the name and texts first, then the access, then what the kind calls for. An early return
// leaves the later fields at their defaults, so a caller may get a kind without a range or value,
// with the reason in `error`.
Feature FeatureTree::Read(const QString &name) const {
  Feature f;
  f.name = name;
  f.displayName = name;
  if (!genicam_) return f;
  // The bytes made by toUtf8 live until the end of this statement, which covers the lookup; the
  // pointer must not be kept beyond it.
  ArvGcNode *node = arv_gc_get_node(static_cast<ArvGc *>(genicam_), name.toUtf8().constData());
  if (!node || !ARV_IS_GC_FEATURE_NODE(node)) return f;
  auto *feature = ARV_GC_FEATURE_NODE(node);
  f.kind = KindOf(node);
  if (const QString shown = Text(arv_gc_feature_node_get_display_name(feature)); !shown.isEmpty())
    f.displayName = shown;
  f.description = Text(arv_gc_feature_node_get_tooltip(feature));
  if (f.description.isEmpty()) f.description = Text(arv_gc_feature_node_get_description(feature));

  if (f.kind == FeatureKind::Category) {
    // The list belongs to the category and is not freed. A listed name that has no node is
    // skipped, as is one that Shown rejects.
    for (const GSList *it = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); it; it = it->next) {
      const char *child = static_cast<const char *>(it->data);
      if (ArvGcNode *c = arv_gc_get_node(static_cast<ArvGc *>(genicam_), child); c && Shown(c))
        f.children << Text(child);
    }
    f.readable = true;
    // Categories leave before the access queries below: they are readable, never writable, and
    // have no value.
    return f;
  }

  GError *error = nullptr;
  const bool available = arv_gc_feature_node_is_available(feature, &error);
  // GLib wants the error pointer null before each call that may set it. Failed clears it, so one
  // variable serves the whole method as long as every such call is followed by Failed.
  if (Failed(error, &f.error)) return f;
  const bool locked = arv_gc_feature_node_is_locked(feature, &error);
  if (Failed(error, &f.error)) return f;
  const ArvGcAccessMode access = arv_gc_feature_node_get_actual_access_mode(feature);
  f.readable = available && (access == ARV_GC_ACCESS_MODE_RO || access == ARV_GC_ACCESS_MODE_RW);
  // A lock stops writing but not reading: a locked RW feature has readable true and writable
  // false. A WO feature is the reverse, so its value stays invalid while its editor is enabled.
  f.writable = available && !locked && (access == ARV_GC_ACCESS_MODE_WO || access == ARV_GC_ACCESS_MODE_RW);
  // A command has no value to show; `writable` alone tells whether it can be run.
  if (f.kind == FeatureKind::Command) f.readable = false;

  switch (f.kind) {
    case FeatureKind::Integer: {
      auto *i = ARV_GC_INTEGER(node);
      f.intMin = arv_gc_integer_get_min(i, &error);
      // If the minimum fails, its message is kept, the maximum is skipped and stays 0, and the
      // step is still read, because Failed has cleared the error by then. If the maximum fails,
      // the step is skipped and stays 1.
      if (!Failed(error, &f.error)) f.intMax = arv_gc_integer_get_max(i, &error);
      // A step of 0 would leave a spin box's arrows without effect, so it is raised to 1.
      if (!Failed(error, &f.error)) f.intStep = std::max<gint64>(1, arv_gc_integer_get_inc(i, &error));
      Failed(error, &f.error);
      f.unit = Text(arv_gc_integer_get_unit(i));
      if (f.readable) {
        const gint64 v = arv_gc_integer_get_value(i, &error);
        // gint64 may be long where qint64 is long long; the cast makes the variant hold the type
        // that Feature promises.
        if (!Failed(error, &f.error)) f.value = qint64(v);
      }
      break;
    }
    case FeatureKind::Float: {
      auto *d = ARV_GC_FLOAT(node);
      f.floatMin = arv_gc_float_get_min(d, &error);
      if (!Failed(error, &f.error)) f.floatMax = arv_gc_float_get_max(d, &error);
      if (!Failed(error, &f.error)) f.floatStep = arv_gc_float_get_inc(d, &error);
      Failed(error, &f.error);
      f.unit = Text(arv_gc_float_get_unit(d));
      f.decimals = int(arv_gc_float_get_display_precision(d));
      if (f.readable) {
        const double v = arv_gc_float_get_value(d, &error);
        if (!Failed(error, &f.error)) f.value = v;
      }
      break;
    }
    case FeatureKind::Enumeration: {
      auto *e = ARV_GC_ENUMERATION(node);
      guint n = 0;
      const char **names = arv_gc_enumeration_dup_available_string_values(e, &n, &error);
      if (!Failed(error, &f.error))
        for (guint k = 0; k < n; ++k) f.entries << Text(names[k]);
      // Only the array is the caller's to free; the strings in it belong to the node and were
      // copied by Text above. After a failure the pointer is null, which g_free accepts.
      g_free(names);
      guint m = 0;
      const char **shown = arv_gc_enumeration_dup_available_display_names(e, &m, &error);
      // Both lists are paired by index, so display names count only when there are as many as
      // entries. With 3 entries and 2 display names none is taken, and the line after the g_free
      // shows the entries' own names instead. A failure here is not reported, as nothing essential
      // is lost.
      if (!Failed(error, nullptr) && m == n)
        for (guint k = 0; k < m; ++k) f.entryNames << Text(shown[k]);
      g_free(shown);
      if (f.entryNames.size() != f.entries.size()) f.entryNames = f.entries;
      if (f.readable) {
        const char *v = arv_gc_enumeration_get_string_value(e, &error);
        if (!Failed(error, &f.error)) f.value = Text(v);
      }
      break;
    }
    case FeatureKind::Boolean:
      if (f.readable) {
        const gboolean v = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), &error);
        // gboolean is an int; without the cast the variant would hold an int rather than a bool.
        if (!Failed(error, &f.error)) f.value = bool(v);
      }
      break;
    case FeatureKind::String:
      if (f.readable) {
        const char *v = arv_gc_string_get_value(ARV_GC_STRING(node), &error);
        if (!Failed(error, &f.error)) f.value = Text(v);
      }
      break;
    case FeatureKind::Command:
    case FeatureKind::Category:
    case FeatureKind::Other:
      break;
  }
  return f;
}

// Converts the variant to the type of the node's kind, whatever type it came in. No range or
// access check is made here: the outcome rests on the error the setter reports, which becomes
// `why`. Without a device it returns false and leaves `why` as it was.
bool FeatureTree::Write(const QString &name, const QVariant &value, QString *why) {
  if (!genicam_) return false;
  ArvGcNode *node = arv_gc_get_node(static_cast<ArvGc *>(genicam_), name.toUtf8().constData());
  if (!node) {
    if (why) *why = Texts::tr("Нет свойства %1").arg(name);
    return false;
  }
  GError *error = nullptr;
  switch (KindOf(node)) {
    case FeatureKind::Integer:
      arv_gc_integer_set_value(ARV_GC_INTEGER(node), value.toLongLong(), &error);
      break;
    case FeatureKind::Float:
      arv_gc_float_set_value(ARV_GC_FLOAT(node), value.toDouble(), &error);
      break;
    case FeatureKind::Enumeration:
      // Takes the entry's name as listed in `entries`, not the display name from `entryNames`.
      arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(node), value.toString().toUtf8().constData(), &error);
      break;
    case FeatureKind::Boolean:
      arv_gc_boolean_set_value(ARV_GC_BOOLEAN(node), value.toBool(), &error);
      break;
    case FeatureKind::String:
      arv_gc_string_set_value(ARV_GC_STRING(node), value.toString().toUtf8().constData(), &error);
      break;
    case FeatureKind::Command:
    case FeatureKind::Category:
    case FeatureKind::Other:
      // Commands end here too, since they are run through Execute and take no value.
      if (why) *why = Texts::tr("Свойство %1 не принимает значений").arg(name);
      return false;
  }
  return !Failed(error, why);
}

// An unknown name and the name of a feature that is not a command get the same answer. As in
// Write, `why` is left untouched on success.
bool FeatureTree::Execute(const QString &name, QString *why) {
  if (!genicam_) return false;
  ArvGcNode *node = arv_gc_get_node(static_cast<ArvGc *>(genicam_), name.toUtf8().constData());
  if (!node || !ARV_IS_GC_COMMAND(node)) {
    if (why) *why = Texts::tr("Нет команды %1").arg(name);
    return false;
  }
  GError *error = nullptr;
  arv_gc_command_execute(ARV_GC_COMMAND(node), &error);
  return !Failed(error, why);
}

}  // namespace genicam
