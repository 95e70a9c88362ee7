// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { watchDragOut } from "./dragOut";

const move = (x: number, y: number, buttons = 1, altKey = false) =>
  window.dispatchEvent(new MouseEvent("mousemove", { clientX: x, clientY: y, buttons, altKey }));

describe("watchDragOut", () => {
  let stop: () => void = () => {};
  afterEach(() => stop());

  it("starts once the pointer moved 5 px with the button held, and only once", () => {
    const start = vi.fn();
    stop = watchDragOut({ x: 100, y: 100, altKey: false }, start);
    move(103, 103); // 4.2 px
    expect(start).not.toHaveBeenCalled();
    move(103, 104); // 5 px
    expect(start).toHaveBeenCalledExactlyOnceWith(false);
    move(140, 140);
    expect(start).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Alt held at the press", true, false],
    ["Alt held when the drag starts", false, true],
  ])("takes the sidecars along with %s", (_name, altAtPress, altAtMove) => {
    const start = vi.fn();
    stop = watchDragOut({ x: 0, y: 0, altKey: altAtPress }, start);
    move(0, 6, 1, altAtMove);
    expect(start).toHaveBeenCalledExactlyOnceWith(true);
  });

  it.each([
    ["the button was released", () => window.dispatchEvent(new MouseEvent("mouseup"))],
    ["a move arrives without the button", () => move(1, 1, 0)],
  ])("stops watching once %s", (_name, release) => {
    const start = vi.fn();
    stop = watchDragOut({ x: 0, y: 0, altKey: false }, start);
    release();
    move(50, 50);
    expect(start).not.toHaveBeenCalled();
  });
});
