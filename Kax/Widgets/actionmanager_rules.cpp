// The mode rule groups of the registered actions: what each interaction mode and sub-mode
// enables, checks and names. Groups are built in a fixed order and each is handed whole to its
// actions, in the order listed; a mode or sub-mode a group has no rule for leaves its actions
// as they were.
#include <QList>
#include <initializer_list>

#include "Kax/Widgets/actionmanager.h"

namespace Velmora::Kax {

namespace {

// One AddRule call: mode mask, sub-mode mask, property and value.
struct RegistryRule {
  quint32 modes;
  quint32 subModes;
  const char* property;
  QString value;
};

// Sub-mode masks: every conversion sub-mode, the snapshot and conversion sub-modes, and every
// PDF-editing sub-mode.
constexpr quint32 kRegistryConversionSubs = 7;
constexpr quint32 kRegistrySelectingSubs = 3;
constexpr quint32 kRegistryEditingSubs = 2016;

ModeRuleTable RegistryRuleGroup(std::initializer_list<RegistryRule> rules) {
  ModeRuleTable table;
  for (const RegistryRule& rule : rules)
    ModeObjectItem::AddRule(table, rule.modes, rule.subModes, QString::fromLatin1(rule.property), rule.value);
  return table;
}

const QString kRegistryOn = QStringLiteral("true");
const QString kRegistryOff = QStringLiteral("false");

// Off without a document and while busy, on in every other mode.
ModeRuleTable RegistryDocumentGroup() {
  return RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                            {16, 8192, "enabled", kRegistryOff},
                            {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                            {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                            {8, 4096, "enabled", kRegistryOn}});
}

// On only in the selecting conversion sub-modes.
ModeRuleTable RegistrySelectionGroup() {
  return RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                            {16, 8192, "enabled", kRegistryOff},
                            {2, kRegistrySelectingSubs, "enabled", kRegistryOn},
                            {2, 4, "enabled", kRegistryOff},
                            {4, kRegistryEditingSubs, "enabled", kRegistryOff},
                            {8, 4096, "enabled", kRegistryOff}});
}

// On only in the PDF-editing sub-mode `subMode`.
ModeRuleTable RegistryEditorGroup(quint32 subMode) {
  return RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                            {16, 8192, "enabled", kRegistryOff},
                            {2, kRegistryConversionSubs, "enabled", kRegistryOff},
                            {4, kRegistryEditingSubs & ~subMode, "enabled", kRegistryOff},
                            {8, 4096, "enabled", kRegistryOff},
                            {4, subMode, "enabled", kRegistryOn}});
}

QList<int> RegistryIdRange(int first, int last, QList<int> more = {}) {
  QList<int> ids;
  for (int id = first; id <= last; ++id) ids.append(id);
  return ids + more;
}

}  // namespace

void ActionManager::BuildModeRules() {
  const auto handOver = [this](const QList<int>& ids, const ModeRuleTable& rules) {
    for (int id : ids) actions_.value(id)->SetRules(rules);
  };

  handOver({2, 3, 13, 12}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                              {16, 8192, "enabled", kRegistryOff},
                                              {8, 4096, "enabled", kRegistryOff},
                                              {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                                              {4, kRegistryEditingSubs, "enabled", kRegistryOn}}));
  // Closing stays possible while busy.
  handOver({4}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                   {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                                   {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                                   {8, 4096, "enabled", kRegistryOn}}));
  handOver({5, 6}, RegistryDocumentGroup());
  handOver({15, 16, 17, 18, 19}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                                    {16, 8192, "enabled", kRegistryOff},
                                                    {8, 4096, "enabled", kRegistryOff},
                                                    {2, kRegistrySelectingSubs, "enabled", kRegistryOn},
                                                    {2, 4, "enabled", kRegistryOff},
                                                    {4, kRegistryEditingSubs, "enabled", kRegistryOff}}));
  handOver({28}, RegistryDocumentGroup());
  handOver({29, 30, 31, 32, 33, 34, 35, 37, 38, 36}, RegistryDocumentGroup());
  // The page operations: off in the other conversion sub-modes, untouched by the snapshot one
  // and by the other editing sub-modes.
  handOver({53, 52, 49, 50, 51}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                                    {16, 8192, "enabled", kRegistryOff},
                                                    {8, 4096, "enabled", kRegistryOff},
                                                    {2, 6, "enabled", kRegistryOff},
                                                    {4, 256, "enabled", kRegistryOn}}));
  handOver({71, 73, 72, 76, 14, 83, 80}, RegistrySelectionGroup());
  handOver({65}, RegistrySelectionGroup());
  handOver({66}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOn},
                                    {2, kRegistryConversionSubs, "enabled", kRegistryOff},
                                    {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                                    {8, 4096, "enabled", kRegistryOn}}));
  // The edit toggle: checked and offering the way back while editing.
  handOver({67}, RegistryRuleGroup({{2, kRegistryConversionSubs, "text", tr("To Edit")},
                                    {4, kRegistryEditingSubs, "text", tr("To Conversion")},
                                    {1, 2048, "enabled", kRegistryOff},
                                    {16, 8192, "enabled", kRegistryOff},
                                    {8, 4096, "enabled", kRegistryOff},
                                    {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                                    {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                                    {8, 4096, "enabled", kRegistryOff},
                                    {1, 2048, "checked", kRegistryOff},
                                    {8, 4096, "checked", kRegistryOff},
                                    {2, kRegistryConversionSubs, "checked", kRegistryOff},
                                    {4, kRegistryEditingSubs, "checked", kRegistryOn},
                                    {8, 4096, "checked", kRegistryOff}}));
  handOver({68, 20}, RegistryDocumentGroup());
  handOver({24, 25, 26, 27}, RegistryDocumentGroup());
  // Turning the view belongs to conversion, turning the page (69) to editing.
  handOver({39, 40}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                        {16, 8192, "enabled", kRegistryOff},
                                        {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                                        {4, kRegistryEditingSubs, "enabled", kRegistryOff},
                                        {8, 4096, "enabled", kRegistryOff}}));
  handOver({69}, RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                    {16, 8192, "enabled", kRegistryOff},
                                    {2, kRegistryConversionSubs, "enabled", kRegistryOff},
                                    {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                                    {8, 4096, "enabled", kRegistryOff}}));
  handOver(RegistryIdRange(107, 132), RegistryEditorGroup(DocumentSubModeFormFields));
  handOver(RegistryIdRange(134, 173, {176, 177}), RegistryEditorGroup(DocumentSubModeAnnotations));
  // The preview panel's bookmark settings stay as they are while busy.
  handOver(RegistryIdRange(182, 188), RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                                                         {2, kRegistryConversionSubs, "enabled", kRegistryOn},
                                                         {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                                                         {8, 4096, "enabled", kRegistryOn}}));
  handOver({180, 189}, RegistryDocumentGroup());
  handOver({179, 181, 190, 191, 192},
           RegistryRuleGroup({{1, 2048, "enabled", kRegistryOff},
                              {16, 8192, "enabled", kRegistryOff},
                              {8, 4096, "enabled", kRegistryOff},
                              {4, kRegistryEditingSubs, "enabled", kRegistryOn},
                              {2, kRegistryConversionSubs, "enabled", kRegistryOff}}));
  handOver(RegistryIdRange(193, 232, {238, 239, 240, 241}), RegistryEditorGroup(DocumentSubModePageContent));
  handOver(RegistryIdRange(242, 262), RegistryEditorGroup(DocumentSubModePageManipulation));
  handOver({263, 264}, RegistryEditorGroup(DocumentSubModeDocumentSecurity));
  handOver(RegistryIdRange(265, 270), RegistryEditorGroup(DocumentSubModeDocumentProperties));
  // The custom spreadsheet tools: none chosen once the last document closes.
  handOver({87, 86, 89, 88, 97, 96, 84, 85, 90, 91}, RegistryRuleGroup({{1, 2048, "checked", kRegistryOff}}));
  handOver({98}, RegistryRuleGroup({{1, 2048, "checked", kRegistryOn},
                                    {4, kRegistryEditingSubs, "checked", kRegistryOn},
                                    {2, kRegistrySelectingSubs, "checked", kRegistryOn},
                                    {8, 4096, "checked", kRegistryOn}}));
}

}  // namespace Velmora::Kax
