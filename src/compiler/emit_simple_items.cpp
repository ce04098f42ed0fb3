// Items that read one value of the terminal into a variable, the flash
// record, the watchdog and the timer return.
#include "compiler/code_writer.h"
#include "compiler/compile_errors.h"
#include "compiler/emit_kinds.h"
#include "model/item_kinds.h"

namespace qvt {

namespace {

// opcode; variable number of the target; jump of Next.
void EmitReadIntoVariable(int opcode, bool targetOk, int target, int nextTarget, CodeWriter& w)
{
    // Errors are only recorded and the bytes still go out, so later items keep their code
    // positions; a machine with errors ends its compile before any image is written.
    if (!targetOk)
        w.AddError(ErrTargetNotSelected);
    if (nextTarget == 0)
        w.AddError(ErrNextNotConnected);
    w.Byte(opcode, "opcode");
    // This field takes one variable type, so only the operand's value byte is written.
    w.VariableNumber(target);
    // An unconnected Next writes base - 1, together with the error recorded above.
    w.Jump(nextTarget);
}

} // namespace

void EmitGetSequence(const TItcGetSequence& item, CodeWriter& w)
{
    EmitReadIntoVariable(KindGetSequence, IsStringVariable(item.target), item.target, item.nextTarget, w);
}

void EmitSecOfCentury(const TitcSecOfCentury& item, CodeWriter& w)
{
    EmitReadIntoVariable(KindSecOfCentury, IsIntegerVariable(item.target), item.target, item.nextTarget, w);
}

void EmitGetDate(const TItcGetDate& item, CodeWriter& w)
{
    EmitReadIntoVariable(KindGetDate, IsStringVariable(item.target), item.target, item.nextTarget, w);
}

void EmitGetTime(const TItcGetTime& item, CodeWriter& w)
{
    EmitReadIntoVariable(KindGetTime, IsStringVariable(item.target), item.target, item.nextTarget, w);
}

void EmitWriteToFlash(const TItcWriteToFlash& item, CodeWriter& w)
{
    if (!IsAnyVariable(item.source1))
        w.AddError(ErrSourceNotSelected);
    // The second field is a number: an integer, a counter or a digital input.
    if (!IsIntegerVariable(item.source2) && !InRange(item.source2, 103, 112))
        w.AddError(ErrSourceNotSelected);
    if (item.okTarget == 0)
        w.AddError(ErrOkNotConnected);
    if (item.errorTarget == 0)
        w.AddError(ErrErrNotConnected);

    w.Byte(KindWriteToFlash, "opcode");
    // The tag must fit one byte, 0..255; a failure names it by its box caption "Const.Integer".
    w.Byte(item.tag, "Const.Integer");
    w.OperandBytes(w.OperandOf(item.source1));
    w.OperandBytes(w.OperandOf(item.source2));
    w.Jump(item.okTarget);
    w.Jump(item.errorTarget);
}

void EmitWdt(const TItcWdt& item, CodeWriter& w)
{
    if (!IsIntegerVariable(item.startTime))
        w.AddError(ErrStartTimeNotSelected);
    if (!IsIntegerVariable(item.increment))
        w.AddError(ErrIncrementNotSelected);
    if (!IsIntegerVariable(item.flag))
        w.AddError(ErrFlagNotSelected);
    if (item.nextTarget == 0)
        w.AddError(ErrNextNotConnected);

    w.Byte(KindWdt, "opcode");
    // Three single-byte variable numbers follow in order: start time, increment, flag.
    w.VariableNumber(item.startTime);
    w.VariableNumber(item.increment);
    w.VariableNumber(item.flag);
    w.Jump(item.nextTarget);
}

void EmitTmrReturn(const TItcTmrReturn&, CodeWriter& w)
{
    // The timer return is the opcode alone, with no operands and no jump.
    w.Byte(KindTmrReturn, "opcode");
}

} // namespace qvt
