import { afterEach, describe, expect, it, vi } from "vitest";
import * as transport from "./transport";
import { installNativeDialogs } from "./nativeDialogs";

afterEach(() => vi.restoreAllMocks());

describe("installNativeDialogs", () => {
  it.each([
    ["alert", "Saved.", { message: "Saved.", confirm: false }, undefined],
    ["alert without a text", undefined, { message: "", confirm: false }, undefined],
    ["confirm", "Delete 3 photos?", { message: "Delete 3 photos?", confirm: true }, false],
  ] as const)("%s goes to the shell's message dialog", async (which, text, args, answer) => {
    const invoke = vi.spyOn(transport, "invoke").mockResolvedValue(false);
    const target = { alert: (_m?: unknown) => undefined, confirm: (_m?: unknown): unknown => true };
    installNativeDialogs(target);
    const result = which === "confirm" ? target.confirm(text) : target.alert(text);
    expect(invoke).toHaveBeenCalledWith("shell:dialog.message", args);
    expect(await result).toBe(answer);
  });

  it("an alert whose dialog fails does not reject", async () => {
    vi.spyOn(transport, "invoke").mockRejectedValue("Command shell:dialog.message not found");
    const target = { alert: (_m?: unknown) => undefined, confirm: (_m?: unknown): unknown => true };
    installNativeDialogs(target);
    expect(() => target.alert("x")).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
  });
});
