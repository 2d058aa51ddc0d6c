#pragma once
// Every Vulkan call the card makes, as pointers fetched through the loader's vkGetInstanceProcAddr: the
// same card runs over a loader linked in (Linux) or one found at run time (vulkan-1.dll on Windows).
#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

namespace quelmo::so::vulkan {

#define QUELMO_VK_GLOBAIS(X) X(vkCreateInstance)

#define QUELMO_VK_DA_INSTANCIA(X)                                                                            \
  X(vkAllocateCommandBuffers) X(vkAllocateDescriptorSets) X(vkAllocateMemory) X(vkBeginCommandBuffer)        \
  X(vkBindBufferMemory) X(vkBindImageMemory) X(vkCmdBeginRendering) X(vkCmdBindDescriptorSets)               \
  X(vkCmdBindPipeline) X(vkCmdBlitImage) X(vkCmdClearColorImage) X(vkCmdCopyBufferToImage) X(vkCmdCopyImage) \
  X(vkCmdCopyImageToBuffer) X(vkCmdDispatch) X(vkCmdDraw) X(vkCmdEndRendering) X(vkCmdPipelineBarrier)       \
  X(vkCmdSetScissor) X(vkCmdSetViewport) X(vkCmdWriteTimestamp) X(vkCreateBuffer) X(vkCreateCommandPool)     \
  X(vkCreateComputePipelines) X(vkCreateDescriptorPool) X(vkCreateDescriptorSetLayout) X(vkCreateDevice)     \
  X(vkCreateFence) X(vkCreateGraphicsPipelines) X(vkCreateImage) X(vkCreateImageView) X(vkCreatePipelineLayout) \
  X(vkCreateQueryPool) X(vkCreateSampler) X(vkCreateShaderModule) X(vkDestroyBuffer) X(vkDestroyCommandPool) \
  X(vkDestroyDescriptorPool) X(vkDestroyDescriptorSetLayout) X(vkDestroyDevice) X(vkDestroyFence)            \
  X(vkDestroyImage) X(vkDestroyImageView) X(vkDestroyInstance) X(vkDestroyPipeline) X(vkDestroyPipelineLayout) \
  X(vkDestroyQueryPool) X(vkDestroySampler) X(vkDestroyShaderModule) X(vkDeviceWaitIdle) X(vkEndCommandBuffer) \
  X(vkEnumerateDeviceExtensionProperties) X(vkEnumeratePhysicalDevices) X(vkFreeMemory)                      \
  X(vkGetBufferMemoryRequirements) X(vkGetDeviceProcAddr) X(vkGetDeviceQueue) X(vkGetImageMemoryRequirements) \
  X(vkGetPhysicalDeviceMemoryProperties) X(vkGetPhysicalDeviceProperties) X(vkGetPhysicalDeviceProperties2)  \
  X(vkGetPhysicalDeviceQueueFamilyProperties) X(vkGetQueryPoolResults) X(vkMapMemory) X(vkQueueSubmit)       \
  X(vkResetCommandBuffer) X(vkResetDescriptorPool) X(vkResetFences) X(vkResetQueryPool) X(vkUnmapMemory)     \
  X(vkUpdateDescriptorSets) X(vkWaitForFences)

// Named as the API's own calls, so code that holds one (as a base) reads as plain Vulkan.
struct FuncoesVulkan {
#define QUELMO_VK_PONTEIRO(f) PFN_##f f = nullptr;
  QUELMO_VK_GLOBAIS(QUELMO_VK_PONTEIRO)
  QUELMO_VK_DA_INSTANCIA(QUELMO_VK_PONTEIRO)
#undef QUELMO_VK_PONTEIRO
};

}  // namespace quelmo::so::vulkan
