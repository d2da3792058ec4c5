/*
 * Turns the outcome of one write into a translated sentence for the user. WriteResult::of() takes
 * the wording for the poll index from wordsFor(), which numbers the written values with the help
 * of the register map, and returns either the success text or a failure text whose reason comes
 * from why(). An index without wording gives an empty string, whatever the outcome. The functions
 * here keep no state of their own.
 */
#include "device/writeresult.h"

#include "device/boardmap.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

QString tr(const char *text)
{
    // The context name is the key under which translations are looked up; a text without a
    // translation comes back as it stands.
    return QCoreApplication::translate("WriteResult", text);
}

// "1-12", or "3" for one of them: the numbers of the values written from
// register `start` on, counted from the first value of the block the poll
// list writes at `index`, as the register map places them.
QString numbers(int index, int start, int registers)
{
    const BoardMap::BlockInfo &block = BoardMap::block(BoardMap::schedule().at(index).block);
    // A value takes one register in a Registers16 block and two in the other formats, so distances
    // in registers are divided by this.
    const int width = block.format == BoardMap::Registers16 ? 1 : 2;
    // With two registers a value and a block at 100, a write of 4 registers from 104 gives from =
    // 4 / 2 + 1 = 3 and to = 3 + 2 - 1 = 4, so "3-4".
    const int from = (start - block.address) / width + 1;
    const int to = from + std::max(registers / width, 1) - 1;
    return from == to ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(to);
}

// One reference, or a range of them.
QString references(const QString &one, const QString &several, const QString &which)
{
    // The hyphen that numbers() puts into a range picks the plural: "3" takes `one`, "3-4" takes
    // `several`.
    return (which.contains(QLatin1Char('-')) ? several : one).arg(which);
}

struct Words
{
    QString done;    // said when the board took it
    QString subject; // "... not saved: ..."
    bool command;    // a command is "not carried out", not "not saved"
};

// numbers() is called only inside the cases that number their values, so an index without a case
// never reaches the register map.
Words wordsFor(int index, int start, int registers)
{
    using M = ModbusMaster;
    switch (index) {
    case M::CommWrite:
        return {tr("Communication settings written"), tr("Communication settings"), false};
    case M::RegistrationWrite:
        return {tr("Registration data written"), tr("Registration data"), false};
    case M::ResetCommandWrite:
        return {tr("Board reset to defaults"), tr("Reset to defaults"), true};
    case M::CfgWrite:
        return {tr("Mode, delays and periods written"), tr("Mode and periods"), false};
    case M::VscrWrite:
        return {tr("Vscr codes %1 written").arg(numbers(index, start, registers)), tr("Vscr codes"),
                false};
    case M::SensitivityWrite:
        return {tr("Sensitivities %1 written").arg(numbers(index, start, registers)),
                tr("Sensitivity"), false};
    case M::CounterWrite:
        return {tr("Counters %1 written").arg(numbers(index, start, registers)), tr("Counters"),
                false};
    case M::RollValueWrite:
        return {tr("Roll values %1 written").arg(numbers(index, start, registers)),
                tr("Roll values"), false};
    case M::CounterModeWrite:
        return {tr("Counter modes %1 written").arg(numbers(index, start, registers)),
                tr("Counter modes"), false};
    case M::CurrentOffsetsCommandWrite:
        return {tr("Current offsets calculated"), tr("Current offsets"), true};
    case M::CurrentConstantsWrite:
        return {references(tr("Current reference %1 written: the board calculates its "
                              "coefficient"),
                           tr("Current references %1 written: the board calculates their "
                              "coefficients"),
                           numbers(index, start, registers)),
                tr("Current reference"), false};
    case M::VoltageConstantsWrite:
        return {references(tr("Voltage reference %1 written: the board calculates its "
                              "coefficient"),
                           tr("Voltage references %1 written: the board calculates their "
                              "coefficients"),
                           numbers(index, start, registers)),
                tr("Voltage reference"), false};
    case M::V1OffsetCommandWrite:
    case M::V2OffsetCommandWrite:
    case M::V3OffsetCommandWrite: {
        // The number is the distance from the first command, which needs the three enumerators to
        // be consecutive: V1 gives 0 + 1 = 1, V3 gives 2 + 1 = 3.
        const int n = index - M::V1OffsetCommandWrite + 1;
        return {tr("Offset of voltage %1 calculated").arg(n), tr("Offset of voltage %1").arg(n),
                true};
    }
    default:
        // The empty `done` is the mark by which of() knows that the index has no sentence.
        return {};
    }
}

QString exceptionName(int code)
{
    switch (code) {
    case 1:
        return tr("illegal function");
    case 2:
        return tr("illegal data address");
    case 3:
        return tr("illegal data value");
    case 4:
        return tr("slave device failure");
    case 6:
        return tr("slave device busy");
    // Any other code, 5 included, still gets a text, so the sentence in why() is complete.
    default:
        return tr("an exception the board does not document");
    }
}

} // namespace

QString WriteResult::why(const Outcome &outcome)
{
    // Timeout, Crc and Mismatch leave open whether the board took the write, since only the answer
    // is missing or unusable; their texts must not suggest that the old values still stand.
    switch (outcome.kind) {
    case Outcome::Ok:
        return QString();
    case Outcome::Exception:
        return tr("the board answered exception %1, %2")
            .arg(outcome.exceptionCode)
            .arg(exceptionName(outcome.exceptionCode));
    case Outcome::Timeout:
        return tr("the board did not answer in time; it may or may not have taken it");
    case Outcome::Crc:
        return tr("the answer was spoiled on the line (CRC); the board may have taken it");
    case Outcome::Mismatch:
        return tr("the answer did not belong to the request; the board may have taken it");
    case Outcome::PortGone:
        return tr("the connection ended before the answer");
    case Outcome::NotSent:
    case Outcome::Refused:
        return tr("it was not sent");
    }
    return QString();
}

QString WriteResult::of(int index, int start, int registers, const Outcome &outcome)
{
    const Words words = wordsFor(index, start, registers);
    // Tested before the outcome, so that a failed read or unlock does not give a sentence without
    // a subject.
    if (words.done.isEmpty())
        return QString();
    if (outcome.ok())
        return words.done;
    // Both places are filled by one arg() call, so a "%2" inside the subject would not be taken
    // for the place of the reason.
    return (words.command ? tr("%1 not carried out: %2") : tr("%1 not saved: %2"))
        .arg(words.subject, why(outcome));
}
