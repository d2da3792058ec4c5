// The typed values of each read reply, for the Board's clients: one signal
// per reply of the read, taken from the reply just stored (a closing
// connection clears currentRequest, so nothing older is sent again).
#include "device/modbusmaster.h"
#include "device/typedreads.h"

// Caller holds requestLock.
void ModbusMaster::publishTypedValues()
{
    const ModbusRequest *read = currentRequest;
    if (read == nullptr || !read->answered)
        return;
    if (read == pollList.at(CfgRead)) {
        const Configuration values = TypedReads::configuration(*read);
        deliver([this, values] { emit configurationDecoded(values); });
    } else if (read == pollList.at(CommRead)) {
        const CommSettings values = TypedReads::commSettings(*read);
        deliver([this, values] { emit commSettingsDecoded(values); });
    } else if (read == pollList.at(RegistrationRead)) {
        const Registration values = TypedReads::registration(*read);
        deliver([this, values] { emit registrationDecoded(values); });
    } else if (read == pollList.at(SensitivityRead)) {
        const Sensitivities values = TypedReads::sensitivities(*read);
        deliver([this, values] { emit sensitivitiesDecoded(values); });
    } else if (read == pollList.at(VscrRead)) {
        const VscrCodes values = TypedReads::vscrCodes(*read);
        deliver([this, values] { emit vscrCodesDecoded(values); });
    }
}
