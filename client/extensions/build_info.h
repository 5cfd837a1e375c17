// The build date of this client.
#pragma once

// "Nov 15 2026" style text made once from the fixed build date.
const char* BuildInfo_DateText();

// The same text from any "year-month-day" date; the fixed fallback when it does not parse.
void FormatBuildDate(const char* isoDate, char out[16]);
