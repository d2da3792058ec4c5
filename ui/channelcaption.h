#pragma once

class QHBoxLayout;
class QLabel;

// A caption followed by the short name of the measured channel it shows,
// "Voltage:" then "(V3)": the name the trend, the recording's columns and
// every page use for that channel (MeasurementChannels::name). The caption
// keeps its own text; the name is a label of its own beside it.
QHBoxLayout *captionWithChannel(QLabel *caption, int channel);
