// The client library is its four layer libraries linked whole, joined by layers.cpp; its exports are listed in
// hudclient.map.
