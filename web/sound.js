// SPDX-License-Identifier: MIT
// The sound device of the page: plays the machine's stream (unsigned 8-bit
// samples at the context's rate, 22,050 a second) back to back with a small
// queue. When the queue runs dry the last level holds; when it grows beyond
// MaxQueued (the page was busy, the clocks drifted), the oldest samples are
// dropped down to Keep, so that sound stays close to the picture.
class LurakSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new Float32Array(32768);
    this.head = 0;
    this.length = 0;
    this.level = 0;
    this.port.onmessage = (e) => this.add(e.data);
  }

  static get MaxQueued() {
    return 3300;
  }  // about 150 ms
  static get Keep() {
    return 1300;
  }  // about 60 ms

  add(samples) {
    const q = this.queue;
    for (let i = 0; i < samples.length; ++i) {
      if (this.length === q.length) break;
      q[(this.head + this.length) % q.length] = (samples[i] - 128) / 256;
      ++this.length;
    }
    if (this.length > LurakSound.MaxQueued) {
      const drop = this.length - LurakSound.Keep;
      this.head = (this.head + drop) % q.length;
      this.length -= drop;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const q = this.queue;
    for (let i = 0; i < out.length; ++i) {
      if (this.length > 0) {
        this.level = q[this.head];
        this.head = (this.head + 1) % q.length;
        --this.length;
      }
      out[i] = this.level;
    }
    return true;
  }
}

registerProcessor('lurak-sound', LurakSound);
