// The build date and build texts of this client.
#pragma once

// "Nov 15 2026" style text made once from the fixed build date.
const char* BuildInfo_DateText();

// The same text from any "year-month-day" date; the fixed fallback when it does not parse.
void FormatBuildDate(const char* isoDate, char out[16]);

// The fixed texts reported to the engine at start-up.
const char* BuildInfo_Commit();
const char* BuildInfo_Branch();
const char* BuildInfo_Platform();
const char* BuildInfo_Arch();
