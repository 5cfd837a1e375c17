// The client library is its three logic libraries linked whole; its exports are listed in hudclient.map.
