// A BACnet/IP device for the discovery tests, played by the @bacnet-js/client
// stack: it answers Who-Is, ReadProperty and ReadPropertyMultiple for one
// device on 127.0.0.1 at a port the system chooses, printed as "port N".
//
//   node device.mjs [--instance N] [--objects N | --ede FILE] [--no-segmentation]
//                   [--no-rpm] [--stop-after N] [--lifetime S]
//
// It sends to 127.0.0.1 only, and stops by itself when its standard input
// ends (the test that started it is gone), when its parent process goes,
// or after --lifetime seconds (default 120).
import dgram from 'node:dgram';
import fs from 'node:fs';
import { EventEmitter } from 'node:events';
import bacnet from '@bacnet-js/client';

const BACnetClient = bacnet.default ?? bacnet;

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const flag = (name) => args.includes(name);

const instance = Number(option('--instance', '1234'));
const segmentation = !flag('--no-segmentation');
const rpm = !flag('--no-rpm');
const stopAfter = Number(option('--stop-after', '-1'));
const lifetime = Number(option('--lifetime', '120'));
const maxApdu = 1476;

// ------------------------------------------------------------------ objects

const DEVICE = 8;
const objects = [];
const edeFile = option('--ede', '');
if (edeFile) {
  // The objects of an EDE file: the lines after the column titles.
  const lines = fs.readFileSync(edeFile, 'utf8').split(/\r?\n/);
  const titles = lines.findIndex((l) => /^#\s*keyname/i.test(l.trim()));
  for (const line of lines.slice(titles + 1)) {
    if (!line.trim()) continue;
    const f = line.split(';').map((s) => s.trim());
    const type = Number(f[3]);
    if (type === DEVICE) continue;
    objects.push({ type, instance: Number(f[4]), name: f[2], description: f[5], units: f[14] === '' ? undefined : Number(f[14]) });
  }
} else {
  const types = [0, 1, 2, 3, 4, 5, 13, 14, 19, 23, 45, 46, 48];
  const count = Number(option('--objects', '10'));
  for (let i = 1; i <= count; ++i) {
    const type = types[(i - 1) % types.length];
    objects.push({
      type,
      instance: i,
      name: `Object ${i} Raumtemperatur Süd`,
      description: i % 3 === 0 ? '' : `Description of object ${i}`,
      units: [0, 1, 2, 23, 45, 46, 48].includes(type) ? 62 + (i % 5) : undefined,
    });
  }
}
objects.unshift({ type: DEVICE, instance, name: `Emulated device ${instance}`, description: 'BACnet test peer' });

// ------------------------------------------------------------------ transport

// A transport on 127.0.0.1 at a free port. Datagrams to any address other
// than 127.0.0.0/8, broadcasts included, are dropped. Answers too big for
// one APDU are sent in segments, or refused when the device is set not to
// segment.
class LoopbackTransport extends EventEmitter {
  constructor() {
    super();
    this.socket = dgram.createSocket('udp4');
    this.socket.on('message', (msg, rinfo) => this.receive(msg, rinfo));
    this.socket.on('error', (err) => this.emit('error', err));
    this.pending = new Map(); // invoke ID -> segmented answer awaiting acknowledgement
  }
  getBroadcastAddress() { return '127.255.255.255'; }
  getMaxPayload() { return maxApdu; }
  open() {
    this.socket.bind(0, '127.0.0.1', () => {
      const { port } = this.socket.address();
      process.stdout.write(`port ${port}\n`);
      this.emit('listening', this.socket.address());
    });
  }
  close() { this.socket.close(); }

  sendRaw(bytes, host, port) {
    if (!host.startsWith('127.')) return;
    this.socket.send(bytes, port, host);
  }

  // The stack hands a whole datagram (BVLC, NPDU, APDU).
  send(buffer, offset, receiver) {
    if (!receiver) return; // no broadcasts from the test peer
    const [host, portText] = receiver.split(':');
    const port = Number(portText || 47808);
    const datagram = Buffer.from(buffer.subarray(0, offset));
    const npdu = 4;
    const apdu = apduOffset(datagram);
    const type = datagram[apdu] >> 4;
    if (type === 3 && datagram.length - apdu > this.clientMaxApdu) {
      const invokeId = datagram[apdu + 1];
      if (!segmentation) {
        this.sendRaw(frame(datagram.subarray(npdu, apdu), [0x71, invokeId, 4]), host, port);
        return;
      }
      this.sendSegmented(datagram.subarray(npdu, apdu), datagram.subarray(apdu), host, port);
      return;
    }
    this.sendRaw(datagram, host, port);
  }

  sendSegmented(npdu, ack, host, port) {
    const invokeId = ack[1];
    const service = ack[2];
    const body = ack.subarray(3);
    const size = this.clientMaxApdu - 5;
    const segments = [];
    for (let at = 0; at < body.length; at += size) segments.push(body.subarray(at, at + size));
    const state = { npdu, host, port, service, segments, next: 0, window: 1, timer: null };
    this.pending.set(invokeId, state);
    this.sendWindow(invokeId, state);
  }

  sendWindow(invokeId, s) {
    const end = Math.min(s.segments.length, s.next + s.window);
    for (let i = s.next; i < end; ++i) {
      const more = i + 1 < s.segments.length;
      const header = [0x38 | (more ? 0x04 : 0), invokeId, i & 0xff, 16, s.service];
      this.sendRaw(frame(s.npdu, [...header, ...s.segments[i]]), s.host, s.port);
    }
    clearTimeout(s.timer);
    s.timer = setTimeout(() => this.pending.delete(invokeId), 3000);
  }

  receive(msg, rinfo) {
    if (!rinfo.address.startsWith('127.')) return;
    // Segment acknowledgements and aborts of segmented answers are handled
    // here; everything else goes to the stack.
    if (msg[5] & 0x80) return; // network layer messages
    const apdu = apduOffset(msg);
    const type = msg[apdu] >> 4;
    if (type === 4 || type === 7) {
      const s = this.pending.get(msg[apdu + 1]);
      if (!s) return;
      if (type === 7) {
        clearTimeout(s.timer);
        this.pending.delete(msg[apdu + 1]);
        return;
      }
      s.next = msg[apdu + 2] + 1;
      s.window = Math.max(1, msg[apdu + 3]);
      if (s.next >= s.segments.length) {
        clearTimeout(s.timer);
        this.pending.delete(msg[apdu + 1]);
        return;
      }
      this.sendWindow(msg[apdu + 1], s);
      return;
    }
    if (type === 0) {
      this.clientMaxApdu = [50, 128, 206, 480, 1024, 1476][msg[apdu + 1] & 0x0f] ?? 50;
      this.clientMaxApdu = Math.min(this.clientMaxApdu, maxApdu);
      if (stopAfter >= 0 && ++answered > stopAfter) return;
      if (!rpm && msg[apdu + 3] === 14) {
        this.sendRaw(frame(Buffer.from([1, 0]), [0x60, msg[apdu + 2], 9]), rinfo.address, rinfo.port);
        return;
      }
    }
    this.emit('message', msg, `${rinfo.address}:${rinfo.port}`);
  }
}

let answered = 0;

// Where the APDU of a BVLC + NPDU datagram begins.
function apduOffset(d) {
  const control = d[5];
  let at = 6;
  if (control & 0x20) at += 3 + d[at + 2]; // DNET, DLEN, DADR
  if (control & 0x08) at += 3 + d[at + 2]; // SNET, SLEN, SADR
  if (control & 0x20) at += 1; // hop count
  return at;
}

// BVLC Original-Unicast-NPDU around an NPDU header and an APDU.
function frame(npdu, apdu) {
  const length = 4 + npdu.length + apdu.length;
  return Buffer.from([0x81, 0x0a, length >> 8, length & 0xff, ...npdu, ...apdu]);
}

// ------------------------------------------------------------------ device

const transport = new LoopbackTransport();
const client = new BACnetClient({ transport, apduTimeout: 3000 });
client.on('error', (err) => process.stderr.write(`error: ${err.message}\n`));
// Answers are built whole, however big; the transport segments or refuses
// them as the requester allows.
client._getApduBuffer = () => ({ buffer: Buffer.alloc(65535), offset: 4 });

const find = (id) => objects.find((o) => o.type === id.type && o.instance === id.instance);
const CHARACTER_STRING = 7, ENUMERATED = 9, UNSIGNED = 2, OBJECTIDENTIFIER = 12, BIT_STRING = 8;

// The values of a property, or null when the object does not have it.
function read(objectId, property, index) {
  const o = find(objectId);
  if (!o) return null;
  switch (property) {
    case 76: // object-list
      if (o.type !== DEVICE) return null;
      if (index === 0) return [{ type: UNSIGNED, value: objects.length }];
      if (index !== undefined && index !== 0xffffffff) {
        const e = objects[index - 1];
        return e ? [{ type: OBJECTIDENTIFIER, value: { type: e.type, instance: e.instance } }] : null;
      }
      return objects.map((e) => ({ type: OBJECTIDENTIFIER, value: { type: e.type, instance: e.instance } }));
    case 97: { // protocol-services-supported
      if (o.type !== DEVICE) return null;
      const bits = [12];
      if (rpm) bits.push(14);
      return [{ type: BIT_STRING, value: BACnetClient.createBitstring(bits) }];
    }
    case 77: return [{ type: CHARACTER_STRING, value: o.name }];
    case 79: return [{ type: ENUMERATED, value: o.type }];
    case 28: return o.description ? [{ type: CHARACTER_STRING, value: o.description }] : null;
    case 117: return o.units === undefined ? null : [{ type: ENUMERATED, value: o.units }];
    default: return null;
  }
}

client.on('whoIs', (content) => {
  const { lowLimit, highLimit } = content.payload ?? {};
  if (lowLimit !== undefined && highLimit !== undefined && (instance < lowLimit || instance > highLimit)) return;
  client.iAmResponse(content.header.sender, instance, segmentation ? 0 : 3, 260);
});

client.on('readProperty', (content) => {
  const { objectId, property } = content.payload;
  const values = read(objectId, property.id, property.index);
  if (!values) {
    client.errorResponse(content.header.sender, 12, content.invokeId, 2, 32);
    return;
  }
  client.readPropertyResponse(content.header.sender, content.invokeId, objectId, property, values);
});

client.on('readPropertyMultiple', (content) => {
  const answers = content.payload.properties.map((request) => ({
    objectId: request.objectId,
    values: request.properties.map((p) => {
      const values = read(request.objectId, p.id, p.index);
      return {
        property: { id: p.id, index: p.index },
        value: values ?? [{ value: { type: 'BacnetError', errorClass: 2, errorCode: 32 } }],
      };
    }),
  }));
  client.readPropertyMultipleResponse(content.header.sender, content.invokeId, answers);
});

// ------------------------------------------------------------------ lifetime

const stop = () => {
  try { client.close(); } catch { /* already closed */ }
  process.exit(0);
};
process.stdin.on('end', stop);
process.stdin.on('close', stop);
process.stdin.resume();
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) stop();
}, 500).unref();
setTimeout(stop, lifetime * 1000).unref();
